// One-step relay deployment. The server password lives in its field only and is cleared once used.
import { computed, ref, watch } from 'vue'
import { useBackendStore } from '@/core/backend'
import { apiRequest } from '@/core/request'
import { failureMessage, showSettingsResult } from '../saveStatus'
import { hostNameOf, publicAddress, relayDomain, relayPublicUrl } from './relayStatus'

interface DeployAnswer {
  public_url?: unknown
  message?: unknown
}

const text = (value: unknown) => (typeof value === 'string' ? value : '')

export function useRelayDeploy(refresh: () => Promise<void>) {
  const backend = useBackendStore()
  const serverAddress = ref('')
  const serverPassword = ref('')
  const publicText = ref('')
  const statusLine = ref('')
  const deploying = ref(false)

  const derivedPublic = computed(() => publicAddress(backend.serverInfo, backend.baseUrl))
  const shownPublic = computed(() => publicText.value || relayPublicUrl(backend.serverInfo) || '-')

  watch(
    derivedPublic,
    (address) => {
      if (!publicText.value) publicText.value = address
      if (!serverAddress.value && address) serverAddress.value = hostNameOf(address)
    },
    { immediate: true },
  )

  async function deploy(): Promise<void> {
    if (deploying.value) return
    const address = serverAddress.value.trim()
    if (!address) return showSettingsResult(false, '部署失败', '请填写服务器地址')
    if (!serverPassword.value) return showSettingsResult(false, '部署失败', '请填写服务器密码')
    deploying.value = true
    statusLine.value = '正在部署中转服务器'
    try {
      const answer = await apiRequest<DeployAnswer>('/admin/relay/deploy', {
        method: 'POST',
        headers: { 'Content-Type': 'application/json' },
        body: JSON.stringify({
          server_address: address,
          server_password: serverPassword.value,
          relay_domain: relayDomain(publicText.value, derivedPublic.value),
        }),
      })
      serverPassword.value = ''
      const url = text(answer?.public_url)
      if (url) publicText.value = url
      statusLine.value = text(answer?.message) || '中转服务器部署完成'
      showSettingsResult(true, '中转服务器部署完成', url)
      await refresh()
    } catch (failure) {
      statusLine.value = failureMessage(failure, '中转服务器部署失败')
      showSettingsResult(false, '部署失败', statusLine.value)
    } finally {
      deploying.value = false
    }
  }

  return { serverAddress, serverPassword, publicText, shownPublic, statusLine, deploying, deploy }
}
