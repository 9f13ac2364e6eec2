// The operator's connection form: fields filled from the stored connection, one submit at a time.
import { computed, ref, watch } from 'vue'
import { useBackendStore } from '@/core/backend'
import { useToastStore } from '@/ui/toast'
import { friendlyToastText } from '@/ui/friendlyToastText'

const CHECK_CREDENTIALS = '请检查服务地址和授权信息。'

export function useConnectionForm() {
  const backend = useBackendStore()
  const toast = useToastStore()
  const address = ref('')
  const operatorToken = ref('')
  const submitting = ref(false)

  const canSubmit = computed(() => !submitting.value && address.value.trim() !== '' && operatorToken.value.trim() !== '')

  function firstDiscovered(): string {
    return backend.discoveredServers[0]?.base_url ?? ''
  }

  watch(
    () => backend.startupStatus,
    (status) => {
      if (status !== 'setup') return
      address.value = backend.baseUrl || firstDiscovered()
      operatorToken.value = backend.authMode === 'admin' ? backend.token : ''
    },
    { immediate: true },
  )
  watch(
    () => backend.discoveredServers,
    () => {
      if (backend.startupStatus === 'setup' && address.value.trim() === '') address.value = firstDiscovered()
    },
  )

  async function submit(): Promise<void> {
    if (!canSubmit.value) return
    toast.clear()
    submitting.value = true
    try {
      await backend.updateServerConnection(address.value, operatorToken.value)
    } catch (error) {
      // A message the toast would drop (plain English from the network) falls back to the hint.
      const message = error instanceof Error ? error.message : ''
      toast.show({ tone: 'danger', text: '管理员连接失败', detail: friendlyToastText(message, '') || CHECK_CREDENTIALS })
    } finally {
      submitting.value = false
    }
  }

  return { address, operatorToken, submitting, canSubmit, submit }
}
