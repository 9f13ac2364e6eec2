// happy-dom's fetch cannot abort while its CORS preflight is pending; a browser can. The time-out
// test needs the abort, so this file skips the same-origin emulation (other files keep it).
// @vitest-environment-options {"settings":{"fetch":{"disableSameOriginPolicy":true}}}
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest'
import { createPinia, setActivePinia } from 'pinia'
import { createServer, type Server, type Socket } from 'node:net'
import { useBackendStore } from './backend'
import { ApiError } from './request'
import { CONNECTION_STORAGE_KEY, currentConnection, reloadCurrentConnection } from './connection'
import { type RunningSim } from '../testing/sim'
import { OPERATOR_DEVICE, SHOP_A_DEVICE, SHOP_B_DEVICE, startSpacesSim } from '../testing/spacesSim'
import { installNodeWebSocket } from '../testing/webSocket'
import { installRecordingHost } from '../testing/recordingHost'
import { eventually } from '../testing/eventually'

const OPERATOR = 'op-token-backend'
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
beforeEach(() => {
  localStorage.clear()
  reloadCurrentConnection()
  setActivePinia(createPinia())
  store = useBackendStore()
})
afterEach(() => {
  store.closeRealtime()
  vi.useRealTimers()
  vi.restoreAllMocks()
})

const storedRecord = () => JSON.parse(localStorage.getItem(CONNECTION_STORAGE_KEY) ?? 'null')

/** Counts start-up attempts: each begins with GET /server/info. */
function countInfoRequests(): () => number {
  const fetchSpy = vi.spyOn(globalThis, 'fetch')
  return () => fetchSpy.mock.calls.filter(([url]) => String(url).endsWith('/server/info')).length
}

/** A loopback server that accepts connections and never answers. */
async function silentServer(): Promise<{ url: string; close(): Promise<void> }> {
  const sockets = new Set<Socket>()
  const server: Server = createServer((socket) => void sockets.add(socket))
  await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve))
  const { port } = server.address() as { port: number }
  return {
    url: `http://127.0.0.1:${port}`,
    close: () => {
      for (const socket of sockets) socket.destroy()
      return new Promise((resolve) => server.close(() => resolve()))
    },
  }
}

describe('connect', () => {
  it('connects an operator: identity, switches, realtime and worker status', async () => {
    const info = await store.connect({ config: { baseUrl: sim.url, token: OPERATOR, authMode: 'admin' }, persist: false })
    expect(info).toMatchObject({ name: 'kovra-server', relay: { enabled: false }, update: { available: false } })
    expect(store.status).toBe('ready')
    expect(store.serverInfo).toEqual(info)
    expect(store.currentUser).toMatchObject({ id: 'admin', role: 'admin' })
    expect([store.isAdmin, store.isDeviceSession, store.currentRole]).toEqual([true, false, 'admin'])
    expect(store.workerState).toBe('running')
    await vi.waitFor(() => expect(store.realtimeStatus).toBe('connected'))
    expect(storedRecord()).toBeNull()
  })

  it('stores a working connection trimmed, without its credential', async () => {
    await store.connect({ config: { baseUrl: `  ${sim.url}/// `, deviceToken: SHOP_A_DEVICE } })
    expect(store.baseUrl).toBe(sim.url)
    expect(storedRecord()).toMatchObject({ baseUrl: sim.url, authMode: 'device', deviceToken: '', device: { id: 'dev-a1' } })
    expect(currentConnection().deviceToken).toBe(SHOP_A_DEVICE)
    expect([store.isAdmin, store.isDeviceSession, store.currentRole]).toEqual([false, true, 'user'])
  })

  it('takes the operator role from the server for a device of the operator', async () => {
    await store.connect({ config: { baseUrl: sim.url, deviceToken: OPERATOR_DEVICE }, persist: false })
    expect([store.isAdmin, store.isDeviceSession]).toEqual([true, true])
  })

  it('marks a refused connection failed, re-raises, and stores nothing', async () => {
    const error = await store.connect({ config: { baseUrl: sim.url, token: 'wrong', authMode: 'admin' } }).catch((e: unknown) => e)
    expect(error).toBeInstanceOf(ApiError)
    expect(store.status).toBe('failed')
    expect(store.lastError).toBe('KOVRA token missing or invalid')
    expect([store.workerStatus, store.realtimeStatus]).toEqual([null, 'idle'])
    expect(storedRecord()).toBeNull()
  })

  it('reports a time-out as such', async () => {
    const silent = await silentServer()
    try {
      await expect(store.connect({ config: { baseUrl: silent.url, token: 't' }, timeoutMs: 150 })).rejects.toThrow()
      expect(store.lastError).toBe('服务端连接超时')
    } finally {
      await silent.close()
    }
  })

  it('ignores a connect without config while one is running', async () => {
    const first = store.connect({ config: { baseUrl: sim.url, token: OPERATOR, authMode: 'admin' }, persist: false })
    await expect(store.connect()).resolves.toBeUndefined()
    await first
    expect(store.status).toBe('ready')
  })

  it('logs an operator in and keeps the form’s wrong input out of storage', async () => {
    await expect(store.updateServerConnection(sim.url, 'wrong')).rejects.toBeInstanceOf(ApiError)
    expect(storedRecord()).toBeNull()
    await store.updateServerConnection(` ${sim.url}/ `, ` ${OPERATOR} `)
    expect(store.startupStatus).toBe('ready')
    expect(storedRecord()).toMatchObject({ baseUrl: sim.url, authMode: 'admin', token: '' })
  })
})

describe('startAutoConnect', () => {
  it('connects with a stored device credential', async () => {
    localStorage.setItem(CONNECTION_STORAGE_KEY, JSON.stringify({ baseUrl: sim.url, authMode: 'device', deviceToken: SHOP_B_DEVICE }))
    reloadCurrentConnection()
    setActivePinia(createPinia())
    store = useBackendStore()
    await expect(store.startAutoConnect()).resolves.toBe(true)
    expect(store.startupStatus).toBe('ready')
    expect(store.currentUser).toMatchObject({ id: 'u-shop-b' })
    expect(store.discoveryStatus).toBe('done')
  })

  it('inside the host, fills the credential from the protected storage before connecting', async () => {
    const host = installRecordingHost()
    try {
      host.secrets.set(CONNECTION_STORAGE_KEY, JSON.stringify({ token: '', deviceToken: SHOP_A_DEVICE }))
      localStorage.setItem(CONNECTION_STORAGE_KEY, JSON.stringify({ baseUrl: sim.url, authMode: 'device', token: '', deviceToken: '' }))
      reloadCurrentConnection()
      setActivePinia(createPinia())
      store = useBackendStore()
      expect(store.deviceToken).toBe('')
      await expect(store.startAutoConnect()).resolves.toBe(true)
      expect(store.currentDevice).toMatchObject({ id: 'dev-a1' })
      expect(storedRecord().deviceToken).toBe('')
    } finally {
      host.remove()
    }
  })

  it('without a credential makes one pass and asks for setup', async () => {
    const infoRequests = countInfoRequests()
    store.baseUrl = sim.url
    await expect(store.startAutoConnect()).resolves.toBe(false)
    expect([store.startupStatus, store.status, infoRequests()]).toEqual(['setup', 'failed', 1])
  })

  it('with a credential retries every 2 s until the budget is spent', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'Date'] })
    const infoRequests = countInfoRequests()
    Object.assign(store, { baseUrl: sim.url, authMode: 'device', deviceToken: 'revoked' })
    const loop = store.startAutoConnect()
    for (let pass = 1; pass <= 30; pass += 1) {
      await eventually(() => infoRequests() === pass && store.status === 'failed')
      expect(store.startupStatus).toBe('connecting')
      await vi.advanceTimersByTimeAsync(2000)
    }
    await expect(loop).resolves.toBe(false)
    expect([store.startupStatus, infoRequests()]).toEqual(['setup', 30])
  })

  it('stops a superseded loop without touching the start-up state', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'Date'] })
    const infoRequests = countInfoRequests()
    Object.assign(store, { baseUrl: sim.url, authMode: 'admin', token: 'wrong' })
    const first = store.startAutoConnect()
    await eventually(() => store.status === 'failed')
    store.token = OPERATOR
    await expect(store.startAutoConnect()).resolves.toBe(true)
    await vi.advanceTimersByTimeAsync(2000)
    await expect(first).resolves.toBe(false)
    expect([store.startupStatus, infoRequests()]).toEqual(['ready', 2])
  })
})

describe('derived members', () => {
  it.each([
    ['an operator token before the server answered', { authMode: 'admin', token: 't' }, 'admin', true],
    ['operator mode without a token', { authMode: 'admin', token: '' }, '', false],
    ['a device without a known user', { authMode: 'device', deviceToken: 'd' }, '', false],
    ['the server’s role, compared without case', { authMode: 'device', currentUser: { id: 'x', role: 'Admin' } }, 'Admin', true],
  ])('%s', (_name, fields, role, admin) => {
    Object.assign(store, fields)
    expect([store.currentRole, store.isAdmin]).toEqual([role, admin])
  })
})

describe('sound preferences', () => {
  it('default to on at half volume and persist changes', () => {
    expect([store.soundEnabled, store.soundVolume]).toEqual([true, 0.5])
    store.soundEnabled = false
    store.soundVolume = 0.8
    setActivePinia(createPinia())
    const again = useBackendStore()
    expect([again.soundEnabled, again.soundVolume]).toEqual([false, 0.8])
  })
})
