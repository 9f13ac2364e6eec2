// "检查更新" and "立即更新" of the about section, with their result toasts.
import { computed } from 'vue'
import { useBackendStore } from '@/core/backend'
import { installerSavedText } from '@/core/clientUpdate'
import { failureMessage, showSettingsResult } from '../saveStatus'

export function useUpdateActions() {
  const backend = useBackendStore()
  const busy = computed(() => ['checking', 'downloading', 'installing'].includes(backend.clientUpdateStatus) || backend.isConnecting)

  async function check(): Promise<void> {
    try {
      const update = await backend.checkClientUpdate()
      if (backend.clientUpdateAvailable) showSettingsResult(true, '发现新版本', update.version)
      else showSettingsResult(true, '暂无更新')
    } catch (failure) {
      showSettingsResult(false, '检查失败', failureMessage(failure))
    }
  }

  async function install(): Promise<void> {
    try {
      await backend.installClientUpdate()
      if (backend.clientUpdateSavedPath) showSettingsResult(true, '安装包已保存', installerSavedText(backend.clientUpdateSavedPath))
      else showSettingsResult(true, '安装程序已启动')
    } catch (failure) {
      showSettingsResult(false, '更新失败', failureMessage(failure))
    }
  }

  return { busy, check, install }
}
