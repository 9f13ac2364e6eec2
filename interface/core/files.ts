// File upload and signed preview links. Picture and video elements cannot send the credential
// header, so the server signs each path for a short time and the signature travels in the link.
import { currentConnection } from './connection'
import { apiRequest, apiUrl } from './request'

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
  return apiRequest<UploadAnswer>('/files/upload', { method: 'POST', body: form, timeoutMs: UPLOAD_TIMEOUT_MS })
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
