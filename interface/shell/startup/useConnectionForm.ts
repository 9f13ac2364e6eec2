// The start-up connection form: a device credential (remembered across starts) or the operator's
// maintenance login (not remembered; only its address is). Fields filled from the stored record,
// one submit at a time.
import { computed, ref, watch } from 'vue'
import { useBackendStore } from '@/core/backend'
import { lastOperatorAddress } from '@/core/connection'
import { useToastStore } from '@/ui/toast'
import { friendlyToastText } from '@/ui/friendlyToastText'

const CHECK_CREDENTIALS = '请检查服务地址和授权信息。'

export type ConnectionFormMode = 'device' | 'admin'

export function useConnectionForm() {
  const backend = useBackendStore()
  const toast = useToastStore()
  const mode = ref<ConnectionFormMode>('device')
  const deviceAddress = ref('')
  const operatorAddress = ref('')
  const deviceCredential = ref('')
  const operatorToken = ref('')
  const submitting = ref(false)

  const address = computed({
    get: () => (mode.value === 'device' ? deviceAddress.value : operatorAddress.value),
    set: (value: string) => {
      if (mode.value === 'device') deviceAddress.value = value
      else operatorAddress.value = value
    },
  })
  const secret = computed({
    get: () => (mode.value === 'device' ? deviceCredential.value : operatorToken.value),
    set: (value: string) => {
      if (mode.value === 'device') deviceCredential.value = value
      else operatorToken.value = value
    },
  })
  const canSubmit = computed(() => !submitting.value && address.value.trim() !== '' && secret.value.trim() !== '')

  function firstDiscovered(): string {
    return backend.discoveredServers[0]?.base_url ?? ''
  }

  watch(
    () => backend.startupStatus,
    (status) => {
      if (status !== 'setup') return
      const device = backend.authMode === 'device'
      const operatorLast = lastOperatorAddress()
      deviceAddress.value = backend.baseUrl || firstDiscovered()
      deviceCredential.value = device ? backend.deviceToken : ''
      // The operator's login is not kept, but the address typed for it last time is.
      operatorAddress.value = operatorLast || backend.baseUrl || firstDiscovered()
      operatorToken.value = device ? '' : backend.token
      // The operator's maintenance comes first only when it was the last way in and no device was set up.
      mode.value = operatorLast && !(device && backend.deviceToken) ? 'admin' : 'device'
    },
    { immediate: true },
  )
  watch(
    () => backend.discoveredServers,
    () => {
      if (backend.startupStatus !== 'setup') return
      if (deviceAddress.value.trim() === '') deviceAddress.value = firstDiscovered()
      if (operatorAddress.value.trim() === '') operatorAddress.value = firstDiscovered()
    },
  )

  async function submit(): Promise<void> {
    if (!canSubmit.value) return
    toast.clear()
    submitting.value = true
    const device = mode.value === 'device'
    try {
      if (device) await backend.connectDevice(address.value, secret.value)
      else await backend.updateServerConnection(address.value, secret.value)
    } catch (error) {
      // A message the toast would drop (plain English from the network) falls back to the hint.
      const message = error instanceof Error ? error.message : ''
      toast.show({
        tone: 'danger',
        text: device ? '设备连接失败' : '管理员连接失败',
        detail: friendlyToastText(message, '') || CHECK_CREDENTIALS,
      })
    } finally {
      submitting.value = false
    }
  }

  return { mode, address, secret, submitting, canSubmit, submit }
}
