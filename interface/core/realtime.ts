// The realtime channel: one WebSocket kept open with pings and reconnected with capped,
// jittered back-off. Each message becomes an event handed to every subscriber.
import { computed, ref, shallowRef } from 'vue'
import { currentConnection } from './connection'
import { realtimeSubprotocols, realtimeUrl } from './request'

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

/** Decodes one server message; text that is not a JSON event arrives as type `message`. */
export function decodeRealtimeMessage(data: unknown): RealtimeEvent {
  const text = typeof data === 'string' ? data : String(data)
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
    reconnectTimer = null
    pingTimer = null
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

    const Socket = globalThis.WebSocket
    const opened = new Socket(realtimeUrl(REALTIME_PATH), realtimeSubprotocols(currentConnection()))
    socket = opened
    opened.onopen = () => {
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
      pingTimer = null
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
