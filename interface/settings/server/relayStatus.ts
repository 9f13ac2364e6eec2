// Relay status, public address and relay domain, as the server panel derives them.
export type RelayTone = 'red' | 'green' | 'grey'

export interface RelayStatus {
  label: string
  detail: string
  tone: RelayTone
}

function relayRecord(serverInfo: unknown): Record<string, unknown> | null {
  const relay = (serverInfo as { relay?: unknown } | null)?.relay
  return typeof relay === 'object' && relay !== null && !Array.isArray(relay) ? (relay as Record<string, unknown>) : null
}

export function relayPublicUrl(serverInfo: unknown): string {
  const url = relayRecord(serverInfo)?.public_url
  return typeof url === 'string' ? url.trim() : ''
}

const LOOPBACK_HOSTS = new Set(['localhost', '127.0.0.1', '[::1]', '::1'])

/** True for an address on this computer; an address that does not parse is not local. */
export function isLocalAddress(address: string): boolean {
  try {
    return LOOPBACK_HOSTS.has(new URL(address).hostname.toLowerCase())
  } catch {
    return false
  }
}

/** First match wins: not connected, relay switched on, local address, reachable. */
export function relayStatus(ready: boolean, serverInfo: unknown, baseUrl: string): RelayStatus {
  if (!ready) return { label: '未连接', detail: '先连接服务端', tone: 'red' }
  if (relayRecord(serverInfo)?.enabled === true)
    return { label: '中转服务可用', detail: relayPublicUrl(serverInfo) || '已开启', tone: 'green' }
  if (isLocalAddress(baseUrl)) return { label: '本地直连', detail: '当前使用本地服务', tone: 'grey' }
  return { label: '公网可访问', detail: '当前通过服务地址连接', tone: 'green' }
}

/** The relay's public address, else the server address unless that is local. */
export function publicAddress(serverInfo: unknown, baseUrl: string): string {
  return relayPublicUrl(serverInfo) || (isLocalAddress(baseUrl) ? '' : baseUrl)
}

/** Host name of an address; without a parse, the text without its scheme and path. */
export function hostNameOf(address: string, assumeHttps = false): string {
  const text = address.trim()
  if (!text) return ''
  try {
    return new URL(assumeHttps && !text.includes('://') ? `https://${text}` : text).hostname
  } catch {
    return text.replace(/^https?:\/\//i, '').split('/')[0]
  }
}

/** The domain the relay answers on, or null when there is none. */
export function relayDomain(typedPublicAddress: string, derivedPublicAddress: string): string | null {
  const source = typedPublicAddress.trim() || derivedPublicAddress
  return hostNameOf(source, true) || null
}
