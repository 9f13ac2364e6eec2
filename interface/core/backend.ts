// The `backend` store: the connection to the kovra server and everything that lives on it
// (realtime channel, worker status, update check, feature switches, sound and notification preferences).
import { defineStore } from 'pinia'
import { computed, ref, shallowRef } from 'vue'
import {
  adoptConnection,
  currentConnection,
  loadStoredCredentials,
  normalizeConnection,
  saveConnection,
  type AuthMode,
  type ConnectionDevice,
  type ConnectionUser,
  type ServerConnection,
} from './connection'
import { isTimeoutError, realtimeCredentialProblem, requestTimeoutError, requestWith } from './request'
import { useRealtimeChannel } from './realtime'
import { useWorkerStatus } from './worker'
import { useCustomerFeatureGates } from './featureGates'
import { useClientUpdate } from './clientUpdate'
import { useSoundPreferences } from './soundPreferences'

export type ConnectionStatus = 'idle' | 'connecting' | 'ready' | 'failed'
export type StartupStatus = 'idle' | 'connecting' | 'ready' | 'setup'
export type DiscoveryStatus = 'idle' | 'done'

export interface DiscoveredServer {
  base_url: string
  [field: string]: unknown
}

export interface ConnectOptions {
  /** A connection to use instead of the current one. */
  config?: Partial<ServerConnection>
  /** With `config`: store the connection once it works (default true). */
  persist?: boolean
  timeoutMs?: number
}

export const CONNECTING_MESSAGE = '正在连接中'
export const CONNECT_TIMED_OUT = '服务端连接超时'
export const CONNECT_FAILED = '服务端连接失败'
export const CONNECTION_INTERRUPTED = '服务端连接中断'
export const STARTUP_BUDGET_MS = 60000
export const STARTUP_TRY_MS = 3000
export const STARTUP_PASS_GAP_MS = 2000
/** The operator's login from the connection form or the server panel. */
export const LOGIN_TIMEOUT_MS = 15000
/** Feature switches and worker status are extras of a connect: each waits at most this long. */
export const CONNECT_EXTRA_MS = 3000
/** Reading the stored credential from the protected storage; the start-up budget includes it. */
export const CREDENTIAL_READ_MS = 5000

interface MeAnswer {
  user?: unknown
  device?: unknown
}

function errorText(error: unknown): string {
  return error instanceof Error && error.message ? error.message : typeof error === 'string' && error ? error : CONNECT_FAILED
}

function sleep(ms: number): Promise<void> {
  return new Promise((resolve) => setTimeout(resolve, ms))
}

/** Aborts when `outer` does or after `ms`, whichever comes first; `done` clears the timer. */
function boundedSignal(outer: AbortSignal, ms: number): { signal: AbortSignal; done(): void } {
  const controller = new AbortController()
  const forward = () => controller.abort(outer.reason)
  const timer = setTimeout(() => controller.abort(requestTimeoutError(ms)), ms)
  if (outer.aborted) forward()
  else outer.addEventListener('abort', forward, { once: true })
  return {
    signal: controller.signal,
    done() {
      clearTimeout(timer)
      outer.removeEventListener('abort', forward)
    },
  }
}

/** A failure of an optional step is ignored, and so is a step that takes too long. */
async function optionalStep(outer: AbortSignal, run: (signal: AbortSignal) => Promise<unknown>): Promise<void> {
  const bound = boundedSignal(outer, CONNECT_EXTRA_MS)
  try {
    await run(bound.signal)
  } catch {
    // ignored by design: the connection works without it
  } finally {
    bound.done()
  }
}

/** Waits for `promise` at most `ms`; answers undefined when it did not settle in time. */
function settledWithin<T>(promise: Promise<T>, ms: number): Promise<T | undefined> {
  let timer: ReturnType<typeof setTimeout> | undefined
  const late = new Promise<undefined>((resolve) => (timer = setTimeout(() => resolve(undefined), ms)))
  return Promise.race([promise, late]).finally(() => clearTimeout(timer))
}

export const useBackendStore = defineStore('backend', () => {
  const initial = currentConnection()
  const status = ref<ConnectionStatus>('idle')
  const startupStatus = ref<StartupStatus>('idle')
  const startupMessage = ref(CONNECTING_MESSAGE)
  const baseUrl = ref(initial.baseUrl)
  const token = ref(initial.token)
  const authMode = ref<AuthMode>(initial.authMode)
  const deviceToken = ref(initial.deviceToken)
  const currentUser = shallowRef<ConnectionUser | null>(initial.user)
  const currentDevice = shallowRef<ConnectionDevice | null>(initial.device)
  const serverInfo = shallowRef<Record<string, unknown> | null>(null)
  const lastError = ref<string | null>(null)
  const discoveryStatus = ref<DiscoveryStatus>('idle')
  const discoveredServers = ref<DiscoveredServer[]>([])
  const discoveryError = ref<string | null>(null)

  const isReady = computed(() => status.value === 'ready')
  const isConnecting = computed(() => status.value === 'connecting')
  const hasFailed = computed(() => status.value === 'failed')
  const currentRole = computed(() => {
    if (currentUser.value) return currentUser.value.role
    return authMode.value === 'admin' && token.value !== '' ? 'admin' : ''
  })
  const isAdmin = computed(() => currentRole.value.toLowerCase() === 'admin')
  const isDeviceSession = computed(() => authMode.value === 'device')

  function connection(): ServerConnection {
    return normalizeConnection({
      baseUrl: baseUrl.value,
      token: token.value,
      authMode: authMode.value,
      deviceToken: deviceToken.value,
      user: currentUser.value,
      device: currentDevice.value,
    })
  }

  const worker = useWorkerStatus(isAdmin)
  const features = useCustomerFeatureGates(isAdmin)
  const update = useClientUpdate(connection)
  const sound = useSoundPreferences()

  function markFailed(message: string): void {
    status.value = 'failed'
    lastError.value = message
    worker.workerStatus.value = null
    worker.queueControlPending.value = false
  }

  const realtime = useRealtimeChannel({
    opened() {
      if (status.value === 'failed') {
        status.value = 'ready'
        lastError.value = null
      }
    },
    dropped: () => markFailed(CONNECTION_INTERRUPTED),
  })

  /** The protected storage's refusal of the first credential it could not keep; null while none. */
  const credentialStorageError = ref<string | null>(null)

  function persistConnection(target: ServerConnection): ServerConnection {
    const saved = saveConnection(target)
    void saved.stored.then((problem) => {
      if (problem && credentialStorageError.value === null) credentialStorageError.value = problem
    })
    return saved.connection
  }

  function apply(applied: ServerConnection): void {
    baseUrl.value = applied.baseUrl
    token.value = applied.token
    authMode.value = applied.authMode
    deviceToken.value = applied.deviceToken
    currentUser.value = applied.user
    currentDevice.value = applied.device
    if (!isAdmin.value) worker.queueControlPending.value = false
  }

  async function connect(options: ConnectOptions = {}): Promise<Record<string, unknown> | null | undefined> {
    const { config, persist = true, timeoutMs } = options
    if (status.value === 'connecting' && !config) return undefined
    let target = config ? normalizeConnection(config) : connection()
    status.value = 'connecting'
    lastError.value = null

    const controller = new AbortController()
    let timedOut = false
    const timer = timeoutMs
      ? setTimeout(() => {
          timedOut = true
          controller.abort(requestTimeoutError(timeoutMs))
        }, timeoutMs)
      : null
    const signal = controller.signal
    try {
      // A credential the realtime channel cannot carry would fail at the socket; say why before storing it.
      const problem = realtimeCredentialProblem(target)
      if (problem) throw new Error(problem)
      const info = await requestWith<Record<string, unknown>>(target, '/server/info', { signal })
      serverInfo.value = info
      const me = await requestWith<MeAnswer>(target, '/auth/me', { signal })
      target = normalizeConnection({ ...target, user: me?.user, device: me?.device })
      apply(config && persist ? persistConnection(target) : adoptConnection(target))
      await optionalStep(signal, (bound) => features.loadCustomerFeatureGates({ signal: bound }))
      status.value = 'ready'
      realtime.connectRealtime()
      await optionalStep(signal, (bound) => worker.refreshWorkerStatus({ signal: bound }))
      return serverInfo.value
    } catch (error) {
      realtime.closeRealtime()
      markFailed(timedOut || isTimeoutError(error) ? CONNECT_TIMED_OUT : errorText(error))
      throw error
    } finally {
      if (timer !== null) clearTimeout(timer)
    }
  }

  async function discoverServers(): Promise<DiscoveredServer[]> {
    // The interface does not search the network itself; the configured address is the only candidate.
    discoveryStatus.value = 'done'
    discoveryError.value = null
    discoveredServers.value = []
    return []
  }

  function connectCandidates(): string[] {
    const addresses = [baseUrl.value, ...discoveredServers.value.map((server) => server.base_url)]
    return [...new Set(addresses.filter((address) => typeof address === 'string' && address !== ''))]
  }

  let startupGeneration = 0

  async function startAutoConnect(budgetMs: number = STARTUP_BUDGET_MS): Promise<boolean> {
    const generation = ++startupGeneration
    const isLatest = () => generation === startupGeneration
    const deadline = Date.now() + budgetMs
    startupStatus.value = 'connecting'
    startupMessage.value = CONNECTING_MESSAGE
    // The record was read at start; its credentials come from the protected storage asynchronously.
    // A slow storage holds the start-up only so long; credentials that arrive later still count
    // for the next try, unless a connection was stored meanwhile (then the load ignores them).
    const credentialsRead = loadStoredCredentials()
    const adoptLoaded = (changed: boolean | undefined) => {
      if (changed && isLatest() && startupStatus.value === 'connecting') apply(currentConnection())
    }
    const readInTime = await settledWithin(credentialsRead, Math.min(CREDENTIAL_READ_MS, budgetMs))
    if (readInTime === undefined) void credentialsRead.then(adoptLoaded)
    else adoptLoaded(readInTime)
    void discoverServers()

    while (isLatest() && Date.now() < deadline) {
      const hasCredential =
        (authMode.value === 'device' && deviceToken.value.trim() !== '') || (authMode.value === 'admin' && token.value.trim() !== '')
      for (const address of connectCandidates()) {
        try {
          await connect({ config: { ...connection(), baseUrl: address }, persist: true, timeoutMs: STARTUP_TRY_MS })
          startupStatus.value = 'ready'
          return true
        } catch {
          // next candidate
        }
      }
      if (!hasCredential && status.value === 'failed') break
      await sleep(Math.min(STARTUP_PASS_GAP_MS, Math.max(0, deadline - Date.now())))
    }

    if (!isLatest()) return false
    await discoverServers()
    startupStatus.value = 'setup'
    return false
  }

  async function updateServerConnection(address: string, operatorToken: string): Promise<void> {
    await loginWith({ baseUrl: address, token: operatorToken, authMode: 'admin', deviceToken: '', user: null, device: null })
  }

  /** Connects with a device credential from the connection form; the connection is remembered. */
  async function connectDevice(address: string, credential: string): Promise<void> {
    await loginWith({ baseUrl: address, token: '', authMode: 'device', deviceToken: credential, user: null, device: null })
  }

  async function loginWith(config: ServerConnection): Promise<void> {
    const previousInfo = serverInfo.value
    const wasReady = status.value === 'ready'
    serverInfo.value = null
    realtime.closeRealtime()
    try {
      await connect({ config, persist: true, timeoutMs: LOGIN_TIMEOUT_MS })
    } catch (error) {
      // The new address failed and nothing was stored: go back to the connection that worked.
      if (wasReady) {
        serverInfo.value = previousInfo
        await connect().catch(() => undefined)
      }
      throw error
    }
    startupStatus.value = 'ready'
  }

  return {
    status,
    startupStatus,
    startupMessage,
    baseUrl,
    token,
    authMode,
    deviceToken,
    currentUser,
    currentDevice,
    serverInfo,
    lastError,
    discoveryStatus,
    discoveredServers,
    discoveryError,
    isReady,
    isConnecting,
    hasFailed,
    currentRole,
    isAdmin,
    isDeviceSession,
    connect,
    startAutoConnect,
    updateServerConnection,
    connectDevice,
    credentialStorageError,
    discoverServers,
    ...realtime,
    ...worker,
    ...update,
    ...features,
    ...sound,
  }
})
