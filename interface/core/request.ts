// The request layer every store uses: addresses, credential headers, and failed answers as `ApiError`.
import { currentConnection, normalizeConnection, type ServerConnection } from './connection'

export class ApiError extends Error {
  override readonly name = 'ApiError'
  readonly status: number
  /** The answer's `detail`, the whole JSON body without one, or the message for a non-JSON body. */
  readonly detail: unknown

  constructor(message: string, status: number, detail: unknown) {
    super(message)
    this.status = status
    this.detail = detail
  }
}

export function apiUrl(connection: Partial<ServerConnection>, path: string): string {
  const suffix = path.startsWith('/') ? path : `/${path}`
  return normalizeConnection(connection).baseUrl + suffix
}

/** WebSocket address on the current server: `wss` for an `https` server, else `ws`. */
export function realtimeUrl(path: string): string {
  const url = new URL(apiUrl(currentConnection(), path))
  url.protocol = url.protocol === 'https:' ? 'wss:' : 'ws:'
  return url.toString()
}

export function credentialHeaders(connection: Partial<ServerConnection>): Record<string, string> {
  const { authMode, token, deviceToken } = normalizeConnection(connection)
  if (authMode === 'device' && deviceToken) return { Authorization: `Bearer ${deviceToken}` }
  if (authMode === 'admin' && token) return { 'X-Kovra-Token': token }
  return {}
}

/** Browsers cannot set headers on a WebSocket, so the credential rides in the subprotocol offer. */
export function realtimeSubprotocols(connection: Partial<ServerConnection>): string[] {
  const { authMode, token, deviceToken } = normalizeConnection(connection)
  if (authMode === 'device' && deviceToken) return ['kovra', `kovra-device.${deviceToken}`]
  if (authMode === 'admin' && token) return ['kovra', `kovra-token.${token}`]
  return []
}

export function jsonPut(body: unknown): RequestInit {
  return { method: 'PUT', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(body) }
}

export function jsonPost(body: unknown): RequestInit {
  return { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(body) }
}

/** `path` with the given query keys; keys whose value is undefined are left out. */
export function withQuery(path: string, query: Record<string, string | undefined>): string {
  const params = new URLSearchParams()
  for (const [key, value] of Object.entries(query)) if (value !== undefined) params.set(key, value)
  const text = params.toString()
  return text ? `${path}?${text}` : path
}

export function errorMessageOf(value: unknown, fallback: string): string {
  if (typeof value === 'string' && value.trim()) return value
  if (typeof value === 'object' && value !== null) {
    const message = (value as { message?: unknown }).message
    if (typeof message === 'string' && message.trim()) return message
  }
  return fallback
}

function headerRecord(init: HeadersInit | undefined): Record<string, string> {
  const record: Record<string, string> = {}
  if (!init) return record
  if (Array.isArray(init)) {
    for (const [name, value] of init) record[name] = value
  } else if (typeof (init as Headers).forEach === 'function') {
    ;(init as Headers).forEach((value, name) => (record[name] = value))
  } else {
    Object.assign(record, init)
  }
  return record
}

export interface RequestOptions extends RequestInit {
  /** Answer the body as text instead of parsed JSON, for callers that read large answers themselves. */
  asText?: boolean
}

export async function requestWith<T = unknown>(
  connection: Partial<ServerConnection>,
  path: string,
  options: RequestOptions = {},
): Promise<T> {
  const headers = headerRecord(options.headers)
  const present = new Set(Object.keys(headers).map((name) => name.toLowerCase()))
  for (const [name, value] of Object.entries(credentialHeaders(connection))) {
    if (!present.has(name.toLowerCase())) headers[name] = value
  }
  const response = await fetch(apiUrl(connection, path), {
    method: options.method,
    body: options.body,
    signal: options.signal,
    headers,
    credentials: 'omit',
  })
  if (!response.ok) throw await apiErrorOf(response)
  if (response.status === 204) return (options.asText ? '' : undefined) as T
  return (options.asText ? await response.text() : await response.json()) as T
}

async function apiErrorOf(response: Response): Promise<ApiError> {
  let message = response.statusText || `Request failed with status ${response.status}`
  let detail: unknown = message
  try {
    const body: unknown = JSON.parse(await response.text())
    const member = typeof body === 'object' && body !== null ? (body as { detail?: unknown }).detail : undefined
    detail = member !== undefined && member !== null ? member : body
    message = errorMessageOf(detail, message)
  } catch {
    // Not JSON: the status text stands.
  }
  return new ApiError(message, response.status, detail)
}

export function apiRequest<T = unknown>(path: string, options: RequestOptions = {}): Promise<T> {
  return requestWith<T>(currentConnection(), path, options)
}
