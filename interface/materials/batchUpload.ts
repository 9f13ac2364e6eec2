// The batch upload rule: entries without a server path are uploaded in list order and matched
// with the answer by position. Large batches go in ordered chunks, so a failed chunk can be
// retried later without sending again what already has its path.
import { isVideoName, type LocalMaterialEntry } from './materialEntries'
import type { UploadAnswer } from '@/core/files'

export const INCOMPLETE_UPLOAD = '文件上传结果不完整，请重试'
export const UPLOAD_CANCELLED = '上传已取消'

export interface UploadProgress {
  sentBytes: number
  totalBytes: number
  doneFiles: number
  totalFiles: number
}

export interface UploadTransport {
  (form: FormData, options: { signal?: AbortSignal; onProgress?: (sentBytes: number) => void }): Promise<UploadAnswer>
}

export interface BatchUploadOptions {
  signal?: AbortSignal
  onProgress?: (progress: UploadProgress) => void
  /** A chunk closes when it would pass either bound (a single larger file still goes alone). */
  chunkBytes?: number
  chunkFiles?: number
}

export class UploadCancelledError extends Error {
  override readonly name = 'UploadCancelledError'
  constructor() {
    super(UPLOAD_CANCELLED)
  }
}

function chunksOf(entries: LocalMaterialEntry[], maxBytes: number, maxFiles: number): LocalMaterialEntry[][] {
  const chunks: LocalMaterialEntry[][] = []
  let current: LocalMaterialEntry[] = []
  let bytes = 0
  for (const entry of entries) {
    const size = entry.file?.size ?? 0
    if (current.length > 0 && (current.length >= maxFiles || bytes + size > maxBytes)) {
      chunks.push(current)
      current = []
      bytes = 0
    }
    current.push(entry)
    bytes += size
  }
  if (current.length > 0) chunks.push(current)
  return chunks
}

/** Uploads what has no path yet; entries matched before a failure keep their new path. */
export async function uploadBatch(
  entries: readonly LocalMaterialEntry[],
  upload: UploadTransport,
  missingFileText: string,
  options: BatchUploadOptions = {},
): Promise<void> {
  const pending = entries.filter((entry) => !entry.path)
  if (pending.length === 0) return
  if (pending.some((entry) => !entry.file)) throw new Error(missingFileText)
  const totalBytes = pending.reduce((sum, entry) => sum + (entry.file?.size ?? 0), 0)
  const progress: UploadProgress = { sentBytes: 0, totalBytes, doneFiles: 0, totalFiles: pending.length }
  options.onProgress?.({ ...progress })
  for (const chunk of chunksOf(pending, options.chunkBytes ?? 64 * 1024 * 1024, options.chunkFiles ?? 50)) {
    if (options.signal?.aborted) throw new UploadCancelledError()
    const form = new FormData()
    for (const entry of chunk) form.append('files', entry.file as File, entry.name)
    const before = progress.sentBytes
    let answer: UploadAnswer
    try {
      answer = await upload(form, {
        signal: options.signal,
        onProgress: (sent) => options.onProgress?.({ ...progress, sentBytes: before + sent }),
      })
    } catch (error) {
      if (options.signal?.aborted) throw new UploadCancelledError()
      throw error
    }
    const files = Array.isArray(answer?.files) ? answer.files : []
    for (const [index, entry] of chunk.entries()) {
      const uploaded = files[index]
      if (!uploaded || typeof uploaded.path !== 'string' || !uploaded.path) throw new Error(INCOMPLETE_UPLOAD)
      entry.name = typeof uploaded.name === 'string' && uploaded.name ? uploaded.name : entry.name
      entry.path = uploaded.path
      entry.video = isVideoName(entry.name)
      progress.doneFiles += 1
    }
    progress.sentBytes = before + chunk.reduce((sum, entry) => sum + (entry.file?.size ?? 0), 0)
    options.onProgress?.({ ...progress })
  }
}
