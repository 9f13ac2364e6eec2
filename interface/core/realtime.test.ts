import { beforeEach, describe, expect, it, vi } from 'vitest'
import { setTimeout as realDelay } from 'node:timers/promises'
import {
  MAX_REALTIME_MESSAGE_CHARS,
  OPEN_TIMEOUT_MS,
  REALTIME_MESSAGE_TOO_LARGE,
  decodeRealtimeMessage,
  reconnectDelay,
  type RealtimeEvent,
} from './realtime'
import { adoptConnection, currentConnection } from './connection'
import { openChannels } from '../../sim/realtime'
import { simControl } from '../testing/simControl'
import { useSimBackend } from '../testing/simBackend'

const OPERATOR = 'op-token-realtime'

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
    [
      'an event over the size ceiling, unparsed',
      `{"type":"task.updated","payload":"${'x'.repeat(MAX_REALTIME_MESSAGE_CHARS)}"}`,
      { type: 'message', payload: REALTIME_MESSAGE_TOO_LARGE },
    ],
  ])('decodes %s', (_name, text, expected) => {
    expect(decodeRealtimeMessage(text)).toEqual(expected)
  })
})

describe('realtime channel against the server', () => {
  const backend = useSimBackend({ token: OPERATOR, cleanUp: () => vi.restoreAllMocks() })
  function record(): RealtimeEvent[] {
    const events: RealtimeEvent[] = []
    backend.store.onEvent((event) => void events.push(event))
    return events
  }

  beforeEach(async () => {
    await backend.store.connect({ config: { baseUrl: backend.sim.url, token: OPERATOR, authMode: 'admin' }, persist: false })
    await vi.waitFor(() => expect(backend.store.isRealtimeConnected).toBe(true))
  })

  it('delivers server events and raw text to every subscriber in order', async () => {
    const events = record()
    await simControl(backend.sim, 'realtime-message', { text: 'not json' })
    await backend.store.pauseQueue()
    await vi.waitFor(() => expect(events.map((event) => event.type)).toEqual(['message', 'worker.status']))
    expect(events[0]).toEqual({ type: 'message', payload: 'not json' })
    expect(backend.store.lastEvent).toBe(events[1])
    await backend.store.resumeQueue()
  })

  it('keeps delivering when a handler throws, and stops delivering to an unsubscribed one', async () => {
    const logged = vi.spyOn(console, 'error').mockImplementation(() => {})
    backend.store.onEvent(() => {
      throw new Error('handler broke')
    })
    const later = record()
    const leaving: RealtimeEvent[] = []
    const unsubscribe = backend.store.onEvent((event) => void leaving.push(event))
    await simControl(backend.sim, 'realtime-message', { event: { type: 'tasks.cleared' } })
    await vi.waitFor(() => expect(later).toHaveLength(1))
    unsubscribe()
    await simControl(backend.sim, 'realtime-message', { event: { type: 'accounts.updated' } })
    await vi.waitFor(() => expect(later).toHaveLength(2))
    expect(leaving.map((event) => event.type)).toEqual(['tasks.cleared'])
    expect(logged).toHaveBeenCalledWith('Realtime event handler failed.', expect.any(Error))
  })

  it('marks the connection failed while the socket is down and ready again once it reopens', async () => {
    const events = record()
    await simControl(backend.sim, 'drop-websockets')
    await vi.waitFor(() => expect(backend.store.status).toBe('failed'))
    expect([backend.store.lastError, backend.store.workerState, backend.store.realtimeStatus]).toEqual([
      '服务端连接中断',
      'unknown',
      'connecting',
    ])
    await vi.waitFor(() => expect(backend.store.status).toBe('ready'), { timeout: 5000 })
    expect(backend.store.lastError).toBeNull()
    expect(events.at(-1)).toEqual({ type: 'realtime.synced' })
  })

  it('reconnects after the server restarts on the same port', async () => {
    const events = record()
    await backend.sim.close()
    await vi.waitFor(() => expect(backend.store.status).toBe('failed'))
    await backend.restartSim()
    await vi.waitFor(() => expect(backend.store.isRealtimeConnected).toBe(true), { timeout: 15000 * 1.3 + 2000 })
    expect(backend.store.status).toBe('ready')
    expect(events.map((event) => event.type)).toContain('realtime.synced')
    expect(openChannels(backend.sim.state).size).toBe(1)
  }, 25000)

  it('keeps retrying when a reconnect cannot even open a socket', async () => {
    const connection = currentConnection()
    // A space cannot travel in a subprotocol, so the socket constructor itself throws.
    adoptConnection({ ...connection, token: 'not a protocol' })
    await simControl(backend.sim, 'drop-websockets')
    await vi.waitFor(() => expect(backend.store.status).toBe('failed'))
    await realDelay(1500) // the first retry has thrown by now
    adoptConnection(connection)
    await vi.waitFor(() => expect(backend.store.isRealtimeConnected).toBe(true), { timeout: 8000 })
    expect(backend.store.status).toBe('ready')
  }, 15000)

  it('gives up a handshake the server never completes and tries again', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] })
    try {
      await simControl(backend.sim, 'faults', { kind: 'hang', path: '/ws/events' })
      await simControl(backend.sim, 'drop-websockets')
      await vi.waitFor(() => expect(backend.store.realtimeStatus).toBe('connecting'))
      await vi.advanceTimersByTimeAsync(1300) // the reconnect, whose handshake is held
      await vi.waitFor(async () => expect(await simControl(backend.sim, 'faults', undefined, 'GET')).toMatchObject({ held: 1 }))
      expect(backend.store.realtimeStatus).toBe('connecting')
      await vi.advanceTimersByTimeAsync(OPEN_TIMEOUT_MS + 2600)
      await vi.waitFor(() => expect(backend.store.isRealtimeConnected).toBe(true))
      expect(backend.store.status).toBe('ready')
    } finally {
      vi.useRealTimers()
      await simControl(backend.sim, 'faults', undefined, 'DELETE')
    }
  })

  it('does not reconnect after closeRealtime, whatever the server does', async () => {
    backend.store.closeRealtime()
    expect(backend.store.realtimeStatus).toBe('idle')
    await vi.waitFor(() => expect(openChannels(backend.sim.state).size).toBe(0))
    await simControl(backend.sim, 'drop-websockets')
    await realDelay(1500) // longer than the first reconnect delay with its jitter
    expect([backend.store.realtimeStatus, backend.store.status, openChannels(backend.sim.state).size]).toEqual(['idle', 'ready', 0])
  })

  it('replaces open and still-connecting sockets without reporting them', async () => {
    backend.store.connectRealtime()
    backend.store.connectRealtime()
    await vi.waitFor(() => expect(backend.store.isRealtimeConnected).toBe(true))
    await vi.waitFor(() => expect(openChannels(backend.sim.state).size).toBe(1))
    expect(backend.store.status).toBe('ready')
  })

  it('sends pings every 25 s that the server accepts', async () => {
    vi.useFakeTimers({ toFake: ['setInterval', 'clearInterval'] })
    try {
      backend.store.connectRealtime()
      await vi.waitFor(() => expect(backend.store.isRealtimeConnected).toBe(true))
      const [channel] = openChannels(backend.sim.state)
      const received: string[] = []
      channel.on('message', (data) => received.push(String(data)))
      vi.advanceTimersByTime(25000 * 2)
      await vi.waitFor(() => expect(received).toEqual(['{"type":"ping"}', '{"type":"ping"}']))
      expect(backend.store.isRealtimeConnected).toBe(true)
    } finally {
      vi.useRealTimers()
    }
  })
})
