// The realtime channel: one WebSocket kept open with pings and reconnected with capped,
// jittered back-off. Each message becomes an event handed to every subscriber.
import { computed, ref, shallowRef } from 'vue'
import { currentConnection } from './connection'
import { realtimeCredentialProblem, realtimeSubprotocols, realtimeUrl } from './request'

export interface RealtimeEvent {
  type: string
  payload?: unknown
}

export type RealtimeHandler = (event: RealtimeEvent) => void
export type RealtimeStatus = 'idle' | 'connecting' | 'connected' | 'failed'

export const REALTIME_PATH = '/ws/events'
export const RECONNECT_BASE_MS = 1000
export const RECONNECT_CAP_MS = 15000
export const RECONNECT_JITTER = 0.3
export const PING_INTERVAL_MS = 25000
/** A socket that has not opened by then is given up and tried again, as if it had dropped. */
export const OPEN_TIMEOUT_MS = 10000
/** Longer messages are dropped unparsed (counted in characters, which is what parsing costs). */
export const MAX_REALTIME_MESSAGE_CHARS = 4 * 1024 * 1024
export const REALTIME_MESSAGE_TOO_LARGE = `实时消息超过 ${MAX_REALTIME_MESSAGE_CHARS} 个字符，已丢弃`

/** What the channel tells its owner about the connection as a whole. */
export interface RealtimeHooks {
  /** The socket opened. */
  opened(): void
  /** The socket dropped without the client closing it. */
  dropped(): void
}

/** Delay before reconnect attempt number `attempts` (0-based), jitter included. */
export function reconnectDelay(attempts: number, random: () => number = Math.random): number {
  const delay = Math.min(RECONNECT_BASE_MS * 2 ** attempts, RECONNECT_CAP_MS)
  return delay + random() * RECONNECT_JITTER * delay
}

/**
 * Decodes one server message; text that is not a JSON event arrives as type `message`, and so
 * does the notice that a message over the ceiling was dropped without being parsed.
 */
export function decodeRealtimeMessage(data: unknown): RealtimeEvent {
  const text = typeof data === 'string' ? data : String(data)
  if (text.length > MAX_REALTIME_MESSAGE_CHARS) return { type: 'message', payload: REALTIME_MESSAGE_TOO_LARGE }
  try {
    const decoded: unknown = JSON.parse(text)
    if (typeof decoded === 'object' && decoded !== null && typeof (decoded as RealtimeEvent).type === 'string') {
      return decoded as RealtimeEvent
    }
  } catch {
    // falls through to a raw `message` event
  }
  return { type: 'message', payload: text }
}

/** The channel's members of the `backend` store. */
export function useRealtimeChannel(hooks: RealtimeHooks) {
  const realtimeStatus = ref<RealtimeStatus>('idle')
  const lastEvent = shallowRef<RealtimeEvent | null>(null)
  const isRealtimeConnected = computed(() => realtimeStatus.value === 'connected')

  const handlers = new Set<RealtimeHandler>()
  let socket: WebSocket | null = null
  let reconnectTimer: ReturnType<typeof setTimeout> | null = null
  let pingTimer: ReturnType<typeof setInterval> | null = null
  let openTimer: ReturnType<typeof setTimeout> | null = null
  let attempts = 0
  let closedByClient = false

  function deliver(event: RealtimeEvent): void {
    lastEvent.value = event
    for (const handler of [...handlers]) {
      try {
        handler(event)
      } catch (error) {
        console.error('Realtime event handler failed.', error)
      }
    }
  }

  function cancelTimers(): void {
    if (reconnectTimer !== null) clearTimeout(reconnectTimer)
    if (pingTimer !== null) clearInterval(pingTimer)
    if (openTimer !== null) clearTimeout(openTimer)
    reconnectTimer = null
    pingTimer = null
    openTimer = null
  }

  /** Detaches a socket before closing it, so a replaced or client-closed socket never reports back. */
  function discard(old: WebSocket): void {
    old.onopen = null
    old.onmessage = null
    old.onclose = null
    // Closing a socket that is still connecting raises an error event; nobody needs it.
    old.onerror = () => {}
    try {
      old.close()
    } catch {
      // already closing
    }
  }

  function scheduleReconnect(): void {
    if (closedByClient || reconnectTimer !== null) return
    const delay = reconnectDelay(attempts)
    attempts += 1
    reconnectTimer = setTimeout(() => {
      reconnectTimer = null
      try {
        connectRealtime()
      } catch {
        // The address or credential cannot open a socket right now; it may be replaced, so keep trying.
        socket = null
        realtimeStatus.value = 'connecting'
        scheduleReconnect()
      }
    }, delay)
  }

  function connectRealtime(): void {
    closedByClient = false
    cancelTimers()
    if (socket) discard(socket)
    socket = null
    realtimeStatus.value = 'connecting'

    const connection = currentConnection()
    const problem = realtimeCredentialProblem(connection)
    if (problem) throw new Error(problem)
    const Socket = globalThis.WebSocket
    const opened = new Socket(realtimeUrl(REALTIME_PATH), realtimeSubprotocols(connection))
    socket = opened
    // A server that accepts the connection and never completes the handshake must not hold the channel.
    openTimer = setTimeout(() => {
      openTimer = null
      if (socket !== opened) return
      discard(opened)
      socket = null
      hooks.dropped()
      realtimeStatus.value = 'connecting'
      scheduleReconnect()
    }, OPEN_TIMEOUT_MS)
    opened.onopen = () => {
      if (openTimer !== null) clearTimeout(openTimer)
      openTimer = null
      realtimeStatus.value = 'connected'
      hooks.opened()
      attempts = 0
      pingTimer = setInterval(() => {
        if (socket?.readyState !== 1) return
        try {
          socket.send(JSON.stringify({ type: 'ping' }))
        } catch {
          // the close that follows reconnects
        }
      }, PING_INTERVAL_MS)
      deliver({ type: 'realtime.synced' })
    }
    opened.onmessage = (message: MessageEvent) => deliver(decodeRealtimeMessage(message.data))
    opened.onerror = () => {
      realtimeStatus.value = 'failed'
    }
    opened.onclose = () => {
      socket = null
      if (pingTimer !== null) clearInterval(pingTimer)
      if (openTimer !== null) clearTimeout(openTimer)
      pingTimer = null
      openTimer = null
      if (closedByClient) {
        realtimeStatus.value = 'idle'
        return
      }
      hooks.dropped()
      realtimeStatus.value = 'connecting'
      scheduleReconnect()
    }
  }

  function closeRealtime(): void {
    closedByClient = true
    cancelTimers()
    attempts = 0
    if (socket) discard(socket)
    socket = null
    realtimeStatus.value = 'idle'
  }

  function onEvent(handler: RealtimeHandler): () => void {
    handlers.add(handler)
    return () => {
      handlers.delete(handler)
    }
  }

  return { realtimeStatus, isRealtimeConnected, lastEvent, connectRealtime, closeRealtime, onEvent }
}
