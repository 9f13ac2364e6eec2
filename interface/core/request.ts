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

/** Characters a WebSocket subprotocol may carry (an HTTP token); anything else makes the browser refuse the socket. */
const SUBPROTOCOL_CHARACTER = /^[!#$%&'*+\-.^_`|~0-9A-Za-z]$/

function shownCharacter(character: string): string {
  if (character === ' ') return '空格'
  const code = character.codePointAt(0) ?? 0
  return code < 0x21 || code === 0x7f ? `U+${code.toString(16).toUpperCase().padStart(4, '0')}` : character
}

/**
 * Why the realtime channel cannot carry the connection's credential, or null when it can.
 * Names each offending character once, in order of appearance.
 */
export function realtimeCredentialProblem(connection: Partial<ServerConnection>): string | null {
  const credential = realtimeSubprotocols(connection)[1]?.replace(/^kovra-(?:device|token)\./, '') ?? ''
  const offending = [...new Set([...credential].filter((character) => !SUBPROTOCOL_CHARACTER.test(character)))]
  if (offending.length === 0) return null
  return `凭据含有实时通道无法传送的字符：${offending.map((character) => `“${shownCharacter(character)}”`).join('、')}`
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

/** Default silence bound of a request: no answer, or no new part of its body, for this long. */
export const REQUEST_TIMEOUT_MS = 30000
/**
 * Silence bound of requests the server answers only once a long job is done (a queue reset,
 * a relay deployment, AI image generation): nothing comes back until then.
 */
export const LONG_JOB_TIMEOUT_MS = 300000
/** Answers larger than this are refused unread: parsing them could take the page down. */
export const MAX_ANSWER_BYTES = 32 * 1024 * 1024
/** A failed answer is only read for its message; a larger body counts as not JSON. */
const MAX_ERROR_BODY_BYTES = 1024 * 1024

export interface RequestOptions extends RequestInit {
  /**
   * Longest silence in milliseconds before the request is given up (`REQUEST_TIMEOUT_MS` when absent):
   * it bounds the wait for the answer and each pause within its body, not the whole transfer.
   */
  timeoutMs?: number
  /** Answer the body as text instead of parsed JSON, for callers that read large answers themselves. */
  asText?: boolean
}

/** The abort reason of a request that heard nothing for too long; its name is `TimeoutError`. */
export function requestTimeoutError(ms: number): DOMException {
  return new DOMException(`请求超时：服务端 ${Math.ceil(ms / 1000)} 秒没有应答`, 'TimeoutError')
}

export function isTimeoutError(error: unknown): boolean {
  return (error as { name?: unknown } | null)?.name === 'TimeoutError'
}

export class AnswerTooLargeError extends Error {
  override readonly name = 'AnswerTooLargeError'
  constructor(limit: number) {
    super(`服务端应答超过 ${limit / 1024 / 1024} MiB，已拒绝读取`)
  }
}

/** One abort signal for the caller's abort and a silence timer that each sign of life re-arms. */
function silenceWatchdog(ms: number, caller: AbortSignal | null | undefined) {
  const controller = new AbortController()
  let timer: ReturnType<typeof setTimeout> | undefined
  const heard = () => {
    clearTimeout(timer)
    timer = setTimeout(() => controller.abort(requestTimeoutError(ms)), ms)
  }
  const forward = () => controller.abort(caller?.reason)
  if (caller?.aborted) forward()
  else caller?.addEventListener('abort', forward, { once: true })
  heard()
  // Some fetch implementations do not end a body read on abort; racing each read with this does.
  const aborted = new Promise<never>((_resolve, reject) => {
    const fail = () => reject(controller.signal.reason)
    if (controller.signal.aborted) fail()
    else controller.signal.addEventListener('abort', fail, { once: true })
  })
  aborted.catch(() => undefined)
  return {
    signal: controller.signal,
    aborted,
    heard,
    /** Ends the transfer, answer body included. */
    cut(reason: unknown) {
      controller.abort(reason)
    },
    end() {
      clearTimeout(timer)
      caller?.removeEventListener('abort', forward)
    },
  }
}

type Watchdog = ReturnType<typeof silenceWatchdog>

function tooLarge(limit: number, watchdog: Watchdog): AnswerTooLargeError {
  const error = new AnswerTooLargeError(limit)
  watchdog.cut(error)
  return error
}

/** The body as text, refused beyond `limit` bytes (declared or counted) without reading the rest. */
async function boundedText(response: Response, limit: number, watchdog: Watchdog): Promise<string> {
  const declared = Number(response.headers.get('content-length') ?? '')
  if (declared > limit) throw tooLarge(limit, watchdog)
  const reader = response.body?.getReader()
  if (!reader) return Promise.race([response.text(), watchdog.aborted])
  const decoder = new TextDecoder()
  let size = 0
  let text = ''
  for (;;) {
    const { done, value } = await Promise.race([reader.read(), watchdog.aborted])
    if (done) break
    size += value.byteLength
    if (size > limit) throw tooLarge(limit, watchdog)
    watchdog.heard()
    text += decoder.decode(value, { stream: true })
  }
  return text + decoder.decode()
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
  const watchdog = silenceWatchdog(options.timeoutMs ?? REQUEST_TIMEOUT_MS, options.signal)
  try {
    const response = await Promise.race([
      fetch(apiUrl(connection, path), {
        method: options.method,
        body: options.body,
        signal: watchdog.signal,
        headers,
        credentials: 'omit',
      }),
      watchdog.aborted,
    ])
    watchdog.heard()
    if (!response.ok) throw await apiErrorOf(response, watchdog)
    if (response.status === 204) return (options.asText ? '' : undefined) as T
    const text = await boundedText(response, MAX_ANSWER_BYTES, watchdog)
    return (options.asText ? text : JSON.parse(text)) as T
  } finally {
    watchdog.end()
  }
}

async function apiErrorOf(response: Response, watchdog: Watchdog): Promise<ApiError> {
  let message = response.statusText || `Request failed with status ${response.status}`
  let detail: unknown = message
  try {
    const body: unknown = JSON.parse(await boundedText(response, MAX_ERROR_BODY_BYTES, watchdog))
    const member = typeof body === 'object' && body !== null ? (body as { detail?: unknown }).detail : undefined
    detail = member !== undefined && member !== null ? member : body
    message = errorMessageOf(detail, message)
  } catch {
    // Not JSON, too large or cut off: the status text stands.
  }
  return new ApiError(message, response.status, detail)
}

export function apiRequest<T = unknown>(path: string, options: RequestOptions = {}): Promise<T> {
  return requestWith<T>(currentConnection(), path, options)
}
