// File upload and signed preview links. Picture and video elements cannot send the credential
// header, so the server signs each path for a short time and the signature travels in the link.
import { currentConnection } from './connection'
import {
  AnswerTooLargeError,
  ApiError,
  MAX_ANSWER_BYTES,
  apiRequest,
  apiUrl,
  credentialHeaders,
  errorMessageOf,
  requestTimeoutError,
} from './request'

export interface UploadedFile {
  name: string
  path: string
  [field: string]: unknown
}

export interface UploadAnswer {
  files: UploadedFile[]
}

export interface PreviewSignature {
  path: string
  sig: string
  /** Expiry in whole seconds since 1970 UTC. */
  exp: number | string
}

export interface PreviewSignatureAnswer {
  urls: PreviewSignature[]
}

/**
 * The server answers an upload only once every file is in, and fetch shows no progress before
 * that, so the silence bound of an upload has to cover sending all of it.
 */
export const UPLOAD_TIMEOUT_MS = 600000

/** Uploads the `files` parts of a form; the HTTP layer picks the multipart boundary. */
export function uploadFiles(form: FormData): Promise<UploadAnswer> {
  // Its length depends on the files: only silence ends it.
  return apiRequest<UploadAnswer>('/files/upload', { method: 'POST', body: form, timeoutMs: UPLOAD_TIMEOUT_MS, totalTimeoutMs: 0 })
}

/** A watched upload sees its progress, so it is given up only after this long without any. */
export const UPLOAD_SILENCE_MS = 60000

export interface UploadWatch {
  signal?: AbortSignal
  /** Bytes of the request body sent so far. */
  onProgress?: (sentBytes: number) => void
}

/**
 * The same upload, reporting how much of the body has left (fetch cannot tell) and stoppable.
 * A cancelled upload fails with an `AbortError`.
 */
export function uploadFilesWatched(form: FormData, watch: UploadWatch = {}): Promise<UploadAnswer> {
  return new Promise((resolve, reject) => {
    if (watch.signal?.aborted) return reject(new DOMException('上传已取消', 'AbortError'))
    const connection = currentConnection()
    const request = new XMLHttpRequest()
    request.open('POST', apiUrl(connection, '/files/upload'))
    for (const [name, value] of Object.entries(credentialHeaders(connection))) request.setRequestHeader(name, value)
    request.responseType = 'text'
    // Ends the request for the caller's abort, for silence and for an answer over the ceiling;
    // `failure` says which, so onabort can report it.
    let failure: unknown = null
    const stop = (reason: unknown) => {
      failure ??= reason
      request.abort()
    }
    const abort = () => stop(new DOMException('上传已取消', 'AbortError'))
    let silence: ReturnType<typeof setTimeout> | undefined
    const heard = () => {
      clearTimeout(silence)
      silence = setTimeout(() => stop(requestTimeoutError(UPLOAD_SILENCE_MS)), UPLOAD_SILENCE_MS)
    }
    watch.signal?.addEventListener('abort', abort, { once: true })
    const done = () => {
      clearTimeout(silence)
      watch.signal?.removeEventListener('abort', abort)
    }
    heard()
    request.upload.onprogress = (event) => {
      heard()
      watch.onProgress?.(event.loaded)
    }
    request.onprogress = (event) => {
      if (event.loaded > MAX_ANSWER_BYTES) stop(new AnswerTooLargeError(MAX_ANSWER_BYTES))
      else heard()
    }
    request.onload = () => {
      done()
      let body: unknown = null
      try {
        body = JSON.parse(request.responseText)
      } catch {
        // Not JSON: reported below by status.
      }
      if (request.status >= 200 && request.status < 300 && body) return resolve(body as UploadAnswer)
      const detail = (body as { detail?: unknown } | null)?.detail ?? body ?? request.statusText
      reject(
        new ApiError(errorMessageOf(detail, request.statusText || `Request failed with status ${request.status}`), request.status, detail),
      )
    }
    request.onerror = () => {
      done()
      reject(new TypeError('Failed to fetch'))
    }
    request.onabort = () => {
      done()
      reject(failure ?? new DOMException('上传已取消', 'AbortError'))
    }
    request.send(form)
  })
}

export function fetchPreviewSignatures(paths: string[]): Promise<PreviewSignatureAnswer> {
  return apiRequest<PreviewSignatureAnswer>('/files/preview-urls', {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify(paths),
  })
}

/** A preview link on the current server; `version` breaks caches when a file changes in place. */
export function previewLink(path: string, signature?: Pick<PreviewSignature, 'sig' | 'exp'> | null, version?: string): string {
  const query = new URLSearchParams({ path })
  if (signature) {
    query.set('sig', signature.sig)
    query.set('exp', String(signature.exp))
  }
  if (version) query.set('v', version)
  return `${apiUrl(currentConnection(), '/files/preview')}?${query}`
}

/** Signs all paths in one request; paths the server did not sign are missing from the map. */
export async function signPreviewLinks(paths: string[]): Promise<Map<string, string>> {
  const links = new Map<string, string>()
  if (paths.length === 0) return links
  const answer = await fetchPreviewSignatures(paths)
  for (const entry of answer?.urls ?? []) links.set(entry.path, previewLink(entry.path, entry))
  return links
}
