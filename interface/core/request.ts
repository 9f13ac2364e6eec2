// The request layer every store uses: addresses, credential headers, and failed answers as `ApiError`.
import { currentConnection, normalizeConnection, type ServerConnection } from './connection'
import { SLICE_BUDGET_MS, betweenFrames } from './betweenFrames'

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
 * Default bound of a whole request, answer body included: a server that drips its answer a byte
 * at a time is as stalled as a silent one, however often it shows a sign of life.
 */
export const REQUEST_TOTAL_TIMEOUT_MS = 60000
/**
 * Silence bound of requests the server answers only once a long job is done (a queue reset,
 * a relay deployment, AI image generation): nothing comes back until then.
 */
export const LONG_JOB_TIMEOUT_MS = 300000
/** Answers larger than this are refused unread: parsing them could take the page down. */
export const MAX_ANSWER_BYTES = 32 * 1024 * 1024
/** A failed answer is only read for its message; a larger body counts as not JSON. */
const MAX_ERROR_BODY_BYTES = 1024 * 1024

/** Shown for an answer that is not JSON, or JSON of a shape the caller cannot use. */
export const UNREADABLE_ANSWER = '服务器返回的数据无法识别'

/**
 * Every bound is multiplied by this. It is 1 unless the page was started with a smaller
 * `kovraRequestBoundScale` on its global object, which end-to-end tests set so that they see
 * bounds end without waiting minutes; only shrinking is honoured.
 */
let boundScale = scaleOf((globalThis as { kovraRequestBoundScale?: unknown }).kovraRequestBoundScale)

function scaleOf(value: unknown): number {
  return typeof value === 'number' && value > 0 && value < 1 ? value : 1
}

/** Tests shrink every bound at once (1 restores them). */
export function scaleRequestBounds(factor: number): void {
  boundScale = scaleOf(factor)
}

/** A bound in milliseconds as it applies now. */
export function requestBound(ms: number): number {
  return ms * boundScale
}

export interface RequestOptions extends RequestInit {
  /**
   * Longest silence in milliseconds before the request is given up (`REQUEST_TIMEOUT_MS` when absent):
   * it bounds the wait for the answer and each pause within its body.
   */
  timeoutMs?: number
  /**
   * Longest time in milliseconds for the whole request, answer included (`REQUEST_TOTAL_TIMEOUT_MS`
   * when absent, and never shorter than the silence bound). 0 leaves only the silence bound, for
   * file transfers whose length depends on the files and that are watched by their progress.
   */
  totalTimeoutMs?: number
  /** Answer the body as text instead of parsed JSON, for callers that read large answers themselves. */
  asText?: boolean
}

/** The abort reason of a request that heard nothing for too long; its name is `TimeoutError`. */
export function requestTimeoutError(ms: number): DOMException {
  return new DOMException(`请求超时：服务端 ${Math.ceil(ms / 1000)} 秒没有应答`, 'TimeoutError')
}

/** The abort reason of a request whose answer did not arrive whole in time; its name is `TimeoutError`. */
export function requestTotalTimeoutError(ms: number): DOMException {
  return new DOMException(`请求超时：服务端 ${Math.ceil(ms / 1000)} 秒内没有传完应答`, 'TimeoutError')
}

export function isTimeoutError(error: unknown): boolean {
  return (error as { name?: unknown } | null)?.name === 'TimeoutError'
}

/** An answer that is not JSON, or JSON of a shape the caller cannot use. */
export class UnreadableAnswerError extends Error {
  override readonly name = 'UnreadableAnswerError'
  constructor(what = '') {
    super(what ? `${what}：${UNREADABLE_ANSWER}` : UNREADABLE_ANSWER)
  }
}

/** `answer` when `fits` accepts it; otherwise an `UnreadableAnswerError` naming `what` was loaded. */
export function checkedAnswer<T>(answer: unknown, fits: (value: unknown) => value is T, what = ''): T {
  if (!fits(answer)) throw new UnreadableAnswerError(what)
  return answer
}

export function isPlainRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value)
}

export class AnswerTooLargeError extends Error {
  override readonly name = 'AnswerTooLargeError'
  constructor(limit: number) {
    super(`服务端应答超过 ${limit / 1024 / 1024} MiB，已拒绝读取`)
  }
}

/**
 * One abort signal for the caller's abort, a silence timer that each sign of life re-arms and,
 * unless `totalMs` is 0, a timer for the whole request that nothing re-arms.
 */
function silenceWatchdog(ms: number, totalMs: number, caller: AbortSignal | null | undefined) {
  const controller = new AbortController()
  let timer: ReturnType<typeof setTimeout> | undefined
  const whole = totalMs > 0 ? setTimeout(() => controller.abort(requestTotalTimeoutError(totalMs)), totalMs) : undefined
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
      clearTimeout(whole)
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

const yieldToPage = betweenFrames()

/** The body as text, refused beyond `limit` bytes (declared or counted) without reading the rest. */
async function boundedText(response: Response, limit: number, watchdog: Watchdog): Promise<string> {
  const declared = Number(response.headers.get('content-length') ?? '')
  if (declared > limit) throw tooLarge(limit, watchdog)
  const reader = response.body?.getReader()
  if (!reader) return Promise.race([response.text(), watchdog.aborted])
  const decoder = new TextDecoder()
  let size = 0
  let text = ''
  // Pieces that have all arrived are read without a pause in between: a list of megabytes would
  // hold the page for many frames unless the reading yields now and then.
  let sliceStart = performance.now()
  for (;;) {
    const { done, value } = await Promise.race([reader.read(), watchdog.aborted])
    if (done) break
    size += value.byteLength
    if (size > limit) throw tooLarge(limit, watchdog)
    watchdog.heard()
    text += decoder.decode(value, { stream: true })
    if (performance.now() - sliceStart > SLICE_BUDGET_MS) {
      await yieldToPage()
      sliceStart = performance.now()
    }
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
  const silenceMs = requestBound(options.timeoutMs ?? REQUEST_TIMEOUT_MS)
  const totalMs = options.totalTimeoutMs === 0 ? 0 : Math.max(requestBound(options.totalTimeoutMs ?? REQUEST_TOTAL_TIMEOUT_MS), silenceMs)
  const watchdog = silenceWatchdog(silenceMs, totalMs, options.signal)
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
    return (options.asText ? text : parsedAnswer(text)) as T
  } finally {
    watchdog.end()
  }
}

/** The decoder's own text ("Unexpected token '<'…") means nothing to a user. */
function parsedAnswer(text: string): unknown {
  try {
    return JSON.parse(text)
  } catch {
    throw new UnreadableAnswerError()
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
