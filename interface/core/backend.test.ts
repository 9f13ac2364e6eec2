// happy-dom's fetch cannot abort while its CORS preflight is pending; a browser can. The time-out
// test needs the abort, so this file skips the same-origin emulation (other files keep it).
// @vitest-environment-options {"settings":{"fetch":{"disableSameOriginPolicy":true}}}
import { describe, expect, it, vi } from 'vitest'
import { createPinia, setActivePinia } from 'pinia'
import { startLoopbackServer } from '../testing/loopbackServer'
import { CREDENTIAL_READ_MS, LOGIN_TIMEOUT_MS, STARTUP_TRY_MS, useBackendStore } from './backend'
import { ApiError } from './request'
import { CONNECTION_STORAGE_KEY, currentConnection } from './connection'
import { OPERATOR_DEVICE, SHOP_A_DEVICE, SHOP_B_DEVICE } from '../testing/spacesSim'
import { useSimBackend } from '../testing/simBackend'
import { installRecordingHost } from '../testing/recordingHost'
import { eventually } from '../testing/eventually'
import { simControl } from '../testing/simControl'

const OPERATOR = 'op-token-backend'
const backend = useSimBackend({
  token: OPERATOR,
  cleanUp: async ({ sim }) => {
    vi.useRealTimers()
    vi.restoreAllMocks()
    await simControl(sim, 'faults', undefined, 'DELETE')
  },
})

const storedRecord = () => JSON.parse(localStorage.getItem(CONNECTION_STORAGE_KEY) ?? 'null')

/** Counts start-up attempts: each begins with GET /server/info. */
function countInfoRequests(): () => number {
  const fetchSpy = vi.spyOn(globalThis, 'fetch')
  return () => fetchSpy.mock.calls.filter(([url]) => String(url).endsWith('/server/info')).length
}

describe('connect', () => {
  it('connects an operator: identity, switches, realtime and worker status', async () => {
    const info = await backend.store.connect({ config: { baseUrl: backend.sim.url, token: OPERATOR, authMode: 'admin' }, persist: false })
    expect(info).toMatchObject({ name: 'kovra-server', relay: { enabled: false }, update: { available: false } })
    expect(backend.store.status).toBe('ready')
    expect(backend.store.serverInfo).toEqual(info)
    expect(backend.store.currentUser).toMatchObject({ id: 'admin', role: 'admin' })
    expect([backend.store.isAdmin, backend.store.isDeviceSession, backend.store.currentRole]).toEqual([true, false, 'admin'])
    expect(backend.store.workerState).toBe('running')
    await vi.waitFor(() => expect(backend.store.realtimeStatus).toBe('connected'))
    expect(storedRecord()).toBeNull()
  })

  it('stores a working connection trimmed, without its credential', async () => {
    await backend.store.connect({ config: { baseUrl: `  ${backend.sim.url}/// `, deviceToken: SHOP_A_DEVICE } })
    expect(backend.store.baseUrl).toBe(backend.sim.url)
    expect(storedRecord()).toMatchObject({ baseUrl: backend.sim.url, authMode: 'device', deviceToken: '', device: { id: 'dev-a1' } })
    expect(currentConnection().deviceToken).toBe(SHOP_A_DEVICE)
    expect([backend.store.isAdmin, backend.store.isDeviceSession, backend.store.currentRole]).toEqual([false, true, 'user'])
  })

  it('takes the operator role from the server for a device of the operator', async () => {
    await backend.store.connect({ config: { baseUrl: backend.sim.url, deviceToken: OPERATOR_DEVICE }, persist: false })
    expect([backend.store.isAdmin, backend.store.isDeviceSession]).toEqual([true, true])
  })

  it('marks a refused connection failed, re-raises, and stores nothing', async () => {
    const error = await backend.store
      .connect({ config: { baseUrl: backend.sim.url, token: 'wrong', authMode: 'admin' } })
      .catch((e: unknown) => e)
    expect(error).toBeInstanceOf(ApiError)
    expect(backend.store.status).toBe('failed')
    expect(backend.store.lastError).toBe('KOVRA token missing or invalid')
    expect([backend.store.workerStatus, backend.store.realtimeStatus]).toEqual([null, 'idle'])
    expect(storedRecord()).toBeNull()
  })

  it('reports a time-out as such', async () => {
    const silent = await startLoopbackServer()
    try {
      await expect(backend.store.connect({ config: { baseUrl: silent.url, token: 't' }, timeoutMs: 150 })).rejects.toThrow()
      expect(backend.store.lastError).toBe('服务端连接超时')
    } finally {
      await silent.close()
    }
  })

  it('ignores a connect without config while one is running', async () => {
    const first = backend.store.connect({ config: { baseUrl: backend.sim.url, token: OPERATOR, authMode: 'admin' }, persist: false })
    await expect(backend.store.connect()).resolves.toBeUndefined()
    await first
    expect(backend.store.status).toBe('ready')
  })

  it('logs an operator in and keeps the form’s wrong input out of storage', async () => {
    await expect(backend.store.updateServerConnection(backend.sim.url, 'wrong')).rejects.toBeInstanceOf(ApiError)
    expect(storedRecord()).toBeNull()
    await backend.store.updateServerConnection(` ${backend.sim.url}/ `, ` ${OPERATOR} `)
    expect(backend.store.startupStatus).toBe('ready')
    // This build does not honour an operator login at start: only its address is remembered.
    expect(storedRecord()).toEqual({ operatorBaseUrl: backend.sim.url })
  })

  it('remembers a device login across a reload, and keeps it through a later operator login', async () => {
    const host = installRecordingHost()
    try {
      await expect(backend.store.connectDevice(backend.sim.url, 'wrong')).rejects.toBeInstanceOf(ApiError)
      expect([storedRecord(), host.secrets.size]).toEqual([null, 0])
      await backend.store.connectDevice(` ${backend.sim.url}/ `, ` ${SHOP_A_DEVICE} `)
      await vi.waitFor(() => expect(host.secrets.size).toBe(1))
      await backend.store.updateServerConnection(backend.sim.url, OPERATOR)
      expect(backend.store.isAdmin).toBe(true)
      expect(storedRecord()).toMatchObject({ authMode: 'device', deviceToken: '', operatorBaseUrl: backend.sim.url })

      // The next start: the device connects by itself, with the credential from the protected storage.
      backend.renewStore()
      await expect(backend.store.startAutoConnect()).resolves.toBe(true)
      expect([backend.store.authMode, backend.store.currentDevice?.id, backend.store.isAdmin]).toEqual(['device', 'dev-a1', false])
      expect(backend.store.credentialStorageError).toBeNull()
    } finally {
      host.remove()
    }
  })

  it('says once that a credential cannot be remembered without a protected storage', async () => {
    const host = installRecordingHost()
    host.failSecrets = true
    try {
      await backend.store.connectDevice(backend.sim.url, SHOP_A_DEVICE)
      await vi.waitFor(() => expect(backend.store.credentialStorageError).toBe('Secret Service unavailable'))
      expect(backend.store.status).toBe('ready')
    } finally {
      host.remove()
    }
  })

  it('goes back to the working connection when a new address fails', async () => {
    await backend.store.updateServerConnection(backend.sim.url, OPERATOR)
    await expect(backend.store.updateServerConnection('http://127.0.0.1:9', OPERATOR)).rejects.toThrow()
    expect(backend.store.status).toBe('ready')
    expect(backend.store.baseUrl).toBe(backend.sim.url)
    expect(storedRecord()).toEqual({ operatorBaseUrl: backend.sim.url })
    await vi.waitFor(() => expect(backend.store.realtimeStatus).toBe('connected'))
  })
})

describe('bounds on a stalling server', () => {
  const identityOnly = { kind: 'hang', times: 'always', except: ['/server/info', '/auth/me'] }

  it('lets a start-up try in when only the identity answers and everything else stalls', async () => {
    await simControl(backend.sim, 'faults', identityOnly)
    const started = Date.now()
    await backend.store.connect({
      config: { baseUrl: backend.sim.url, token: OPERATOR, authMode: 'admin' },
      persist: false,
      timeoutMs: STARTUP_TRY_MS,
    })
    expect(Date.now() - started).toBeLessThan(STARTUP_TRY_MS + 1500)
    expect([backend.store.status, backend.store.currentUser?.id, backend.store.workerStatus]).toEqual(['ready', 'admin', null])
  })

  it('gives up the operator login after its bound with the time-out message', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] })
    await simControl(backend.sim, 'faults', { kind: 'hang', path: '/server/info' })
    const login = backend.store.updateServerConnection(backend.sim.url, OPERATOR).catch((error: unknown) => error)
    await vi.advanceTimersByTimeAsync(LOGIN_TIMEOUT_MS - 100)
    expect(backend.store.status).toBe('connecting')
    await vi.advanceTimersByTimeAsync(100)
    expect(((await login) as Error).name).toBe('TimeoutError')
    expect([backend.store.status, backend.store.lastError, backend.store.startupStatus]).toEqual(['failed', '服务端连接超时', 'idle'])
    expect(storedRecord()).toBeNull()
  })

  it.each([
    ['an equals sign and a slash', 'tok=en/x', '“=”、“/”'],
    ['a blank inside and a tab', 'to ken\tx', '“空格”、“U+0009”'],
    ['characters outside ASCII', '令牌令', '“令”、“牌”'],
  ])('refuses a credential with %s before sending it anywhere', async (_name, credential, shown) => {
    const infoRequests = countInfoRequests()
    const error = await backend.store
      .connect({ config: { baseUrl: backend.sim.url, token: credential, authMode: 'admin' } })
      .catch((e: unknown) => e)
    expect((error as Error).message).toBe(`凭据含有实时通道无法传送的字符：${shown}`)
    expect([backend.store.status, backend.store.lastError, infoRequests(), storedRecord()]).toEqual([
      'failed',
      (error as Error).message,
      0,
      null,
    ])
  })

  it('does not wait on a protected storage that never answers past its own bound', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'Date'] })
    const host = installRecordingHost()
    try {
      window.kovraHost!.secrets.get = () => new Promise(() => {})
      // A record written before credentials moved to the protected storage still carries its own.
      localStorage.setItem(
        CONNECTION_STORAGE_KEY,
        JSON.stringify({ baseUrl: backend.sim.url, authMode: 'device', deviceToken: SHOP_B_DEVICE }),
      )
      backend.renewStore()
      const infoRequests = countInfoRequests()
      const loop = backend.store.startAutoConnect()
      await vi.advanceTimersByTimeAsync(CREDENTIAL_READ_MS - 100)
      expect(infoRequests()).toBe(0)
      await vi.advanceTimersByTimeAsync(100)
      await expect(loop).resolves.toBe(true)
      expect(backend.store.currentUser).toMatchObject({ id: 'u-shop-b' })
    } finally {
      host.remove()
    }
  })
})

describe('startAutoConnect', () => {
  it('connects with a stored device credential', async () => {
    localStorage.setItem(
      CONNECTION_STORAGE_KEY,
      JSON.stringify({ baseUrl: backend.sim.url, authMode: 'device', deviceToken: SHOP_B_DEVICE }),
    )
    backend.renewStore()
    await expect(backend.store.startAutoConnect()).resolves.toBe(true)
    expect(backend.store.startupStatus).toBe('ready')
    expect(backend.store.currentUser).toMatchObject({ id: 'u-shop-b' })
    expect(backend.store.discoveryStatus).toBe('done')
  })

  it('inside the host, fills the credential from the protected storage before connecting', async () => {
    const host = installRecordingHost()
    try {
      host.secrets.set(CONNECTION_STORAGE_KEY, JSON.stringify({ token: '', deviceToken: SHOP_A_DEVICE }))
      localStorage.setItem(
        CONNECTION_STORAGE_KEY,
        JSON.stringify({ baseUrl: backend.sim.url, authMode: 'device', token: '', deviceToken: '' }),
      )
      backend.renewStore()
      expect(backend.store.deviceToken).toBe('')
      await expect(backend.store.startAutoConnect()).resolves.toBe(true)
      expect(backend.store.currentDevice).toMatchObject({ id: 'dev-a1' })
      expect(storedRecord().deviceToken).toBe('')
    } finally {
      host.remove()
    }
  })

  it('without a credential makes one pass and asks for setup', async () => {
    const infoRequests = countInfoRequests()
    backend.store.baseUrl = backend.sim.url
    await expect(backend.store.startAutoConnect()).resolves.toBe(false)
    expect([backend.store.startupStatus, backend.store.status, infoRequests()]).toEqual(['setup', 'failed', 1])
  })

  it('with a credential retries every 2 s until the budget is spent', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'Date'] })
    const infoRequests = countInfoRequests()
    Object.assign(backend.store, { baseUrl: backend.sim.url, authMode: 'device', deviceToken: 'revoked' })
    const loop = backend.store.startAutoConnect()
    for (let pass = 1; pass <= 30; pass += 1) {
      await eventually(() => infoRequests() === pass && backend.store.status === 'failed')
      expect(backend.store.startupStatus).toBe('connecting')
      await vi.advanceTimersByTimeAsync(2000)
    }
    await expect(loop).resolves.toBe(false)
    expect([backend.store.startupStatus, infoRequests()]).toEqual(['setup', 30])
  })

  it('stops a superseded loop without touching the start-up state', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'Date'] })
    const infoRequests = countInfoRequests()
    Object.assign(backend.store, { baseUrl: backend.sim.url, authMode: 'admin', token: 'wrong' })
    const first = backend.store.startAutoConnect()
    await eventually(() => backend.store.status === 'failed')
    backend.store.token = OPERATOR
    await expect(backend.store.startAutoConnect()).resolves.toBe(true)
    await vi.advanceTimersByTimeAsync(2000)
    await expect(first).resolves.toBe(false)
    expect([backend.store.startupStatus, infoRequests()]).toEqual(['ready', 2])
  })
})

describe('derived members', () => {
  it.each([
    ['an operator token before the server answered', { authMode: 'admin', token: 't' }, 'admin', true],
    ['operator mode without a token', { authMode: 'admin', token: '' }, '', false],
    ['a device without a known user', { authMode: 'device', deviceToken: 'd' }, '', false],
    ['the server’s role, compared without case', { authMode: 'device', currentUser: { id: 'x', role: 'Admin' } }, 'Admin', true],
  ])('%s', (_name, fields, role, admin) => {
    Object.assign(backend.store, fields)
    expect([backend.store.currentRole, backend.store.isAdmin]).toEqual([role, admin])
  })
})

describe('sound preferences', () => {
  it('default to on at half volume and persist changes', () => {
    expect([backend.store.soundEnabled, backend.store.soundVolume]).toEqual([true, 0.5])
    backend.store.soundEnabled = false
    backend.store.soundVolume = 0.8
    setActivePinia(createPinia())
    const again = useBackendStore()
    expect([again.soundEnabled, again.soundVolume]).toEqual([false, 0.8])
  })
})
