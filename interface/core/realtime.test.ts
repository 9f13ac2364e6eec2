import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest'
import { createPinia, setActivePinia } from 'pinia'
import { setTimeout as realDelay } from 'node:timers/promises'
import { useBackendStore } from './backend'
import { reloadCurrentConnection } from './connection'
import { decodeRealtimeMessage, reconnectDelay, type RealtimeEvent } from './realtime'
import { openChannels } from '../../sim/realtime'
import { type RunningSim } from '../testing/sim'
import { startSpacesSim } from '../testing/spacesSim'
import { simControl } from '../testing/simControl'
import { installNodeWebSocket } from '../testing/webSocket'

const OPERATOR = 'op-token-realtime'
let sim: RunningSim
let restoreWebSocket: () => void
let store: ReturnType<typeof useBackendStore>

beforeAll(async () => {
  restoreWebSocket = installNodeWebSocket()
  sim = await startSpacesSim({ token: OPERATOR })
})
afterAll(async () => {
  await sim.close()
  restoreWebSocket()
})

function record(): RealtimeEvent[] {
  const events: RealtimeEvent[] = []
  store.onEvent((event) => void events.push(event))
  return events
}

describe('channel mechanics', () => {
  it.each([
    [0, 0, 1000],
    [1, 0, 2000],
    [3, 0, 8000],
    [4, 0, 15000],
    [10, 0, 15000],
    [0, 0.999, 1299],
    [10, 0.999, 19495],
  ])('after %i attempts with random %f waits %i ms', (attempts, random, expected) => {
    expect(Math.floor(reconnectDelay(attempts, () => random))).toBe(expected)
  })

  it.each([
    ['an event', '{"type":"task.deleted","payload":{"task_id":3}}', { type: 'task.deleted', payload: { task_id: 3 } }],
    ['text that is not JSON', 'hello', { type: 'message', payload: 'hello' }],
    ['JSON that is not an event', '[1,2]', { type: 'message', payload: '[1,2]' }],
  ])('decodes %s', (_name, text, expected) => {
    expect(decodeRealtimeMessage(text)).toEqual(expected)
  })
})

describe('realtime channel against the server', () => {
  beforeEach(async () => {
    localStorage.clear()
    reloadCurrentConnection()
    setActivePinia(createPinia())
    store = useBackendStore()
    await store.connect({ config: { baseUrl: sim.url, token: OPERATOR, authMode: 'admin' }, persist: false })
    await vi.waitFor(() => expect(store.isRealtimeConnected).toBe(true))
  })
  afterEach(() => {
    store.closeRealtime()
    vi.restoreAllMocks()
  })

  it('delivers server events and raw text to every subscriber in order', async () => {
    const events = record()
    await simControl(sim, 'realtime-message', { text: 'not json' })
    await store.pauseQueue()
    await vi.waitFor(() => expect(events.map((event) => event.type)).toEqual(['message', 'worker.status']))
    expect(events[0]).toEqual({ type: 'message', payload: 'not json' })
    expect(store.lastEvent).toBe(events[1])
    await store.resumeQueue()
  })

  it('keeps delivering when a handler throws, and stops delivering to an unsubscribed one', async () => {
    const logged = vi.spyOn(console, 'error').mockImplementation(() => {})
    store.onEvent(() => {
      throw new Error('handler broke')
    })
    const later = record()
    const leaving: RealtimeEvent[] = []
    const unsubscribe = store.onEvent((event) => void leaving.push(event))
    await simControl(sim, 'realtime-message', { event: { type: 'tasks.cleared' } })
    await vi.waitFor(() => expect(later).toHaveLength(1))
    unsubscribe()
    await simControl(sim, 'realtime-message', { event: { type: 'accounts.updated' } })
    await vi.waitFor(() => expect(later).toHaveLength(2))
    expect(leaving.map((event) => event.type)).toEqual(['tasks.cleared'])
    expect(logged).toHaveBeenCalledWith('Realtime event handler failed.', expect.any(Error))
  })

  it('marks the connection failed while the socket is down and ready again once it reopens', async () => {
    const events = record()
    await simControl(sim, 'drop-websockets')
    await vi.waitFor(() => expect(store.status).toBe('failed'))
    expect([store.lastError, store.workerState, store.realtimeStatus]).toEqual(['服务端连接中断', 'unknown', 'connecting'])
    await vi.waitFor(() => expect(store.status).toBe('ready'), { timeout: 5000 })
    expect(store.lastError).toBeNull()
    expect(events.at(-1)).toEqual({ type: 'realtime.synced' })
  })

  it('reconnects after the server restarts on the same port', async () => {
    const events = record()
    await sim.close()
    await vi.waitFor(() => expect(store.status).toBe('failed'))
    sim = await startSpacesSim({ token: OPERATOR, port: sim.port })
    await vi.waitFor(() => expect(store.isRealtimeConnected).toBe(true), { timeout: 15000 * 1.3 + 2000 })
    expect(store.status).toBe('ready')
    expect(events.map((event) => event.type)).toContain('realtime.synced')
    expect(openChannels(sim.state).size).toBe(1)
  }, 25000)

  it('does not reconnect after closeRealtime, whatever the server does', async () => {
    store.closeRealtime()
    expect(store.realtimeStatus).toBe('idle')
    await vi.waitFor(() => expect(openChannels(sim.state).size).toBe(0))
    await simControl(sim, 'drop-websockets')
    await realDelay(1500) // longer than the first reconnect delay with its jitter
    expect([store.realtimeStatus, store.status, openChannels(sim.state).size]).toEqual(['idle', 'ready', 0])
  })

  it('replaces open and still-connecting sockets without reporting them', async () => {
    store.connectRealtime()
    store.connectRealtime()
    await vi.waitFor(() => expect(store.isRealtimeConnected).toBe(true))
    await vi.waitFor(() => expect(openChannels(sim.state).size).toBe(1))
    expect(store.status).toBe('ready')
  })

  it('sends pings every 25 s that the server accepts', async () => {
    vi.useFakeTimers({ toFake: ['setInterval', 'clearInterval'] })
    try {
      store.connectRealtime()
      await vi.waitFor(() => expect(store.isRealtimeConnected).toBe(true))
      const [channel] = openChannels(sim.state)
      const received: string[] = []
      channel.on('message', (data) => received.push(String(data)))
      vi.advanceTimersByTime(25000 * 2)
      await vi.waitFor(() => expect(received).toEqual(['{"type":"ping"}', '{"type":"ping"}']))
      expect(store.isRealtimeConnected).toBe(true)
    } finally {
      vi.useRealTimers()
    }
  })
})
