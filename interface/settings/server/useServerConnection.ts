// The connection section: the address and token fields, "保存并重连", and the refresh.
import { computed, ref } from 'vue'
import { useBackendStore } from '@/core/backend'
import { reloadAllSettings } from '@/ui/settingsReloaders'
import { failureMessage, showSettingsResult } from '../saveStatus'
import { useSnapshot } from '../useSnapshot'

export function useServerConnection() {
  const backend = useBackendStore()
  // Filled once: a reload of the settings never replaces what the operator typed here.
  const address = ref(backend.baseUrl)
  const token = ref(backend.token)
  const saving = ref(false)
  const failure = ref<string | null>(null)
  const { dirty, take } = useSnapshot(() => ({ base_url: address.value.trim(), token: token.value.trim() }))
  take()

  // A device session has no operator token: saving would sign in as operator with an empty one.
  const canSave = computed(() => !backend.isDeviceSession)

  async function save(): Promise<void> {
    if (saving.value || !canSave.value) return
    saving.value = true
    try {
      try {
        await backend.updateServerConnection(address.value, token.value)
      } catch (error) {
        failure.value = error instanceof Error && error.message ? error.message : '未知连接错误，请稍后重试'
        return
      }
      // Connected and stored: the connection is saved even if a panel cannot reload now.
      take()
      try {
        await reloadAllSettings()
        showSettingsResult(true, '保存成功')
      } catch (error) {
        showSettingsResult(false, '已连接，但设置重新加载失败', failureMessage(error))
      }
      failure.value = null
    } finally {
      saving.value = false
    }
  }

  async function refresh(): Promise<void> {
    try {
      await backend.connect()
      await reloadAllSettings()
      showSettingsResult(true, '刷新成功')
    } catch (error) {
      showSettingsResult(false, '刷新失败', failureMessage(error))
    }
  }

  return { address, token, saving, failure, dirty, canSave, save, refresh }
}
