// Realtime, server and relay cards of the status centre, and the version the server announces.
export type CardTone = 'green' | 'amber' | 'grey'
export type CardMark = 'check' | 'spin' | 'alert'

export interface CardView {
  title: string
  tone: CardTone
  mark: CardMark
}

export function realtimeCard(ready: boolean, connected: boolean): CardView {
  if (connected) return { title: '实时连接正常', tone: 'green', mark: 'check' }
  if (ready) return { title: '实时连接重连中', tone: 'amber', mark: 'spin' }
  return { title: '实时连接已断开', tone: 'grey', mark: 'alert' }
}

export function serverCard(status: 'idle' | 'connecting' | 'ready' | 'failed'): CardView {
  if (status === 'ready') return { title: '服务端已连接', tone: 'green', mark: 'check' }
  if (status === 'failed') return { title: '服务端离线', tone: 'grey', mark: 'alert' }
  return { title: '服务端连接中', tone: 'amber', mark: 'spin' }
}

function record(value: unknown): Record<string, unknown> | null {
  return typeof value === 'object' && value !== null && !Array.isArray(value) ? (value as Record<string, unknown>) : null
}

function text(value: unknown): string {
  return typeof value === 'string' ? value.trim() : ''
}

const USABLE_RELAY_STATES = new Set(['connected', 'running', 'ready'])

export function relayCard(ready: boolean, serverInfo: unknown): CardView {
  const relay = record(record(serverInfo)?.relay)
  const enabled = relay?.enabled === true
  const status = relay?.status === undefined || relay?.status === null ? '' : String(relay.status).trim().toLowerCase()
  const statusOk = status === '' || USABLE_RELAY_STATES.has(status)
  const usable = ready && enabled && statusOk
  const address = text(relay?.public_url) !== ''
  let title = '中转服务可用'
  if (!ready) title = '中转服务未就绪'
  else if (!enabled) title = '中转服务未开启'
  else if (!usable) title = '中转服务未就绪'
  else if (!address) title = '中转服务缺少地址'
  const tone: CardTone = usable && address ? 'green' : enabled ? 'amber' : 'grey'
  const mark: CardMark = usable && address ? 'check' : ready && enabled ? 'spin' : 'alert'
  return { title, tone, mark }
}

/** The newer client version `/server/info` announces, or null. */
export function announcedVersion(ready: boolean, serverInfo: unknown): string | null {
  const info = record(serverInfo)
  if (!ready || !info) return null
  const update = record(info.update)
  if (update?.available === true) return text(update.version) || text(update.latest_version) || text(info.latest_version) || null
  if (info.update_available === true) return text(info.latest_version) || null
  return null
}
