// The developer switches: loaded for operators, each flip saved at once.
import { ref } from 'vue'
import { apiRequest, jsonPut } from '@/core/request'
import { failureMessage, showSettingsResult } from '../saveStatus'
import { developmentConfigOf, developmentDefaults, type DevelopmentConfig, type DevelopmentFlag } from './developmentConfig'

export function useDevelopmentSettings() {
  const config = ref<DevelopmentConfig>(developmentDefaults())
  const saving = ref(false)
  const error = ref('')

  async function load(): Promise<void> {
    error.value = ''
    try {
      config.value = developmentConfigOf(await apiRequest('/config/development'))
    } catch (failure) {
      error.value = failureMessage(failure, '开发设置加载失败')
    }
  }

  async function toggle(flag: DevelopmentFlag): Promise<void> {
    if (saving.value) return
    const previous = config.value[flag]
    config.value = { ...config.value, [flag]: !previous }
    saving.value = true
    error.value = ''
    try {
      config.value = developmentConfigOf(await apiRequest('/config/development', jsonPut(config.value)))
      showSettingsResult(true, '开发设置已更新')
    } catch (failure) {
      error.value = failureMessage(failure, '开发设置保存失败')
      config.value = { ...config.value, [flag]: previous }
      showSettingsResult(false, '开发设置保存失败', failureMessage(failure))
    } finally {
      saving.value = false
    }
  }

  return { config, saving, error, load, toggle }
}
