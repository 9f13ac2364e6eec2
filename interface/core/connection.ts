// The one current server connection: its record, the rules for loading it at start,
// and its credentials, which live in the host's protected storage and never in local storage.
import { buildSettings, defaultBaseUrl, isLocked, operatorLoginAllowed, type BuildSettings } from './buildSettings'
import { secretStore } from './host'

export type AuthMode = 'admin' | 'device'

export interface ConnectionUser {
  id: string
  role: string
  [field: string]: unknown
}

export interface ConnectionDevice {
  id: string
  [field: string]: unknown
}

export interface ServerConnection {
  baseUrl: string
  token: string
  authMode: AuthMode
  deviceToken: string
  user: ConnectionUser | null
  device: ConnectionDevice | null
}

export interface StoredCredentials {
  token: string
  deviceToken: string
}

/** Local-storage key of the record, and key of its credentials in the protected storage. */
export const CONNECTION_STORAGE_KEY = 'kovra-server-config'

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value)
}

function credentialText(value: unknown): string {
  return value === undefined || value === null ? '' : String(value).trim()
}

export function defaultConnection(settings: BuildSettings = buildSettings): ServerConnection {
  return {
    baseUrl: defaultBaseUrl(settings),
    token: settings.token,
    authMode: settings.token ? 'admin' : 'device',
    deviceToken: '',
    user: null,
    device: null,
  }
}

function modeOf(authMode: unknown, deviceToken: string): AuthMode {
  if (authMode === 'admin' || authMode === 'device') return authMode
  return deviceToken ? 'device' : 'admin'
}

export function normalizeConnection(partial: unknown, settings: BuildSettings = buildSettings): ServerConnection {
  const source = isObject(partial) ? partial : {}
  const deviceToken = credentialText(source.deviceToken)
  const token = credentialText(source.token)
  const address = typeof source.baseUrl === 'string' ? source.baseUrl.trim().replace(/\/+$/, '') : ''
  const user = source.user
  const device = source.device
  return {
    baseUrl: address || defaultBaseUrl(settings),
    token,
    authMode: modeOf(source.authMode, deviceToken),
    deviceToken,
    user: isObject(user) && typeof user.id === 'string' && typeof user.role === 'string' ? ({ ...user } as ConnectionUser) : null,
    device: isObject(device) && typeof device.id === 'string' ? ({ ...device } as ConnectionDevice) : null,
  }
}

/**
 * The start-up rules: which connection a stored record yields under a build.
 * `credentials` are those of the protected storage, or null when it holds none.
 */
export function resolveStoredConnection(
  raw: string | null,
  credentials: Partial<StoredCredentials> | null,
  settings: BuildSettings = buildSettings,
): ServerConnection {
  if (isLocked(settings) || raw === null) return defaultConnection(settings)
  try {
    const stored: unknown = JSON.parse(raw)
    if (!isObject(stored)) return defaultConnection(settings)
    const token = credentialText(credentials?.token) || credentialText(stored.token)
    const deviceToken = credentialText(credentials?.deviceToken) || credentialText(stored.deviceToken)
    const mode = modeOf(stored.authMode, deviceToken)
    if (mode === 'admin' && !operatorLoginAllowed(settings)) return defaultConnection(settings)
    if (settings.defaultApiUrl && !token && !deviceToken) return defaultConnection(settings)
    return normalizeConnection(
      {
        baseUrl: stored.baseUrl,
        token: token || settings.token,
        authMode: stored.authMode,
        deviceToken,
        user: stored.user,
        device: stored.device,
      },
      settings,
    )
  } catch {
    // A damaged record falls back to the defaults.
    return defaultConnection(settings)
  }
}

function parsedRecord(raw: string | null): Record<string, unknown> | null {
  if (raw === null) return null
  try {
    const stored: unknown = JSON.parse(raw)
    return isObject(stored) ? stored : null
  } catch {
    return null
  }
}

/**
 * The server address of the operator's last maintenance login, for the connection form: an
 * address is no secret, so it is kept even where the login itself is not. Empty when none.
 */
export function operatorAddressOf(raw: string | null): string {
  const stored = parsedRecord(raw)
  if (!stored) return ''
  const kept = typeof stored.operatorBaseUrl === 'string' ? stored.operatorBaseUrl.trim() : ''
  if (kept) return kept
  return stored.authMode === 'admin' && typeof stored.baseUrl === 'string' ? stored.baseUrl.trim() : ''
}

/**
 * What saving `connection` writes. `record`: the plain JSON record (never a credential), or null to
 * leave it as it is; `credentials`: what goes to the protected storage, or null to leave it alone.
 * An operator login that this build does not honour at start is not remembered: it keeps only its
 * address, and a device connection stored earlier stays for the next start.
 */
export function recordToSave(
  connection: ServerConnection,
  previousRaw: string | null,
  settings: BuildSettings = buildSettings,
): { record: Record<string, unknown>; credentials: StoredCredentials | null } {
  const previous = parsedRecord(previousRaw)
  const operator = connection.authMode === 'admin'
  const operatorBaseUrl = operator ? connection.baseUrl : operatorAddressOf(previousRaw)
  if (operator && !operatorLoginAllowed(settings)) {
    return { record: { ...(previous ?? {}), operatorBaseUrl }, credentials: null }
  }
  return {
    record: { ...connection, token: '', deviceToken: '', ...(operatorBaseUrl ? { operatorBaseUrl } : {}) },
    credentials: { token: connection.token, deviceToken: connection.deviceToken },
  }
}

/** The operator's last maintenance address as stored, or empty. */
export function lastOperatorAddress(): string {
  return operatorAddressOf(readRecord())
}

function readRecord(): string | null {
  try {
    return globalThis.localStorage?.getItem(CONNECTION_STORAGE_KEY) ?? null
  } catch {
    return null
  }
}

let current: ServerConnection = resolveStoredConnection(readRecord(), null)
/** Bumped by every adopt or save, so a late credential load never overrides a newer choice. */
let revision = 0
let credentialLoad: Promise<boolean> | null = null
let credentialWrites: Promise<void> = Promise.resolve()

function copy(connection: ServerConnection): ServerConnection {
  return {
    ...connection,
    user: connection.user ? { ...connection.user } : null,
    device: connection.device ? { ...connection.device } : null,
  }
}

export function currentConnection(): ServerConnection {
  return copy(current)
}

/** Makes a connection current for this page without persisting it. */
export function adoptConnection(partial: unknown): ServerConnection {
  current = normalizeConnection(partial)
  revision += 1
  return copy(current)
}

/**
 * Makes a connection current and persists it (see `recordToSave`): the record without credentials
 * in local storage, the credentials in the protected storage. The returned promise settles once the
 * credentials are written: with null, or with the host's message when its protected storage refused
 * them (they then stay in this page's memory only). Outside the host there is no protected storage
 * and the credentials live in memory, which is no failure.
 */
export function saveConnection(partial: unknown): { connection: ServerConnection; stored: Promise<string | null> } {
  const connection = adoptConnection(partial)
  const { record, credentials } = recordToSave(connection, readRecord())
  try {
    globalThis.localStorage?.setItem(CONNECTION_STORAGE_KEY, JSON.stringify(record))
  } catch {
    // Storage full or disabled: the connection still works for this page.
  }
  if (!credentials) return { connection, stored: Promise.resolve(null) }
  const written = credentialWrites.then(() => writeCredentials(credentials))
  credentialWrites = written.then(() => undefined)
  return { connection, stored: written }
}

async function writeCredentials(credentials: StoredCredentials): Promise<string | null> {
  const secrets = secretStore()
  if (!secrets) return null
  try {
    if (credentials.token || credentials.deviceToken) {
      await secrets.set(CONNECTION_STORAGE_KEY, JSON.stringify(credentials))
    } else {
      await secrets.remove(CONNECTION_STORAGE_KEY)
    }
    return null
  } catch (error) {
    // No usable protected storage: the credentials stay in memory for this page only.
    return error instanceof Error && error.message ? error.message : '系统安全存储不可用'
  }
}

async function readCredentials(): Promise<Partial<StoredCredentials> | null> {
  const secrets = secretStore()
  if (!secrets) return null
  try {
    const stored = await secrets.get(CONNECTION_STORAGE_KEY)
    if (!stored) return null
    const parsed: unknown = JSON.parse(stored)
    return isObject(parsed) ? { token: credentialText(parsed.token), deviceToken: credentialText(parsed.deviceToken) } : null
  } catch {
    return null
  }
}

/**
 * Completes the start-up load with the credentials of the protected storage. Runs once;
 * answers whether the current connection changed. A connection adopted or saved meanwhile wins.
 */
export function loadStoredCredentials(): Promise<boolean> {
  credentialLoad ??= (async () => {
    const startedAt = revision
    const raw = readRecord()
    if (raw === null || isLocked(buildSettings)) return false
    const credentials = await readCredentials()
    if (credentials === null || revision !== startedAt) return false
    current = resolveStoredConnection(raw, credentials)
    return true
  })()
  return credentialLoad
}

/** Reloads the current connection from storage, as a fresh page would. For tests. */
export function reloadCurrentConnection(): ServerConnection {
  current = resolveStoredConnection(readRecord(), null)
  revision += 1
  credentialLoad = null
  return copy(current)
}
