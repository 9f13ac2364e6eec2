// Tile-sized pictures made off the page thread. A full picture shown in a small tile costs the page
// a full decode when it is painted; hundreds of large pictures held the page for seconds. Here a
// worker decodes each picture at tile size and hands back a small JPEG the tile shows instead.
//
// The interface is one script (the host embeds exactly one), so the worker runs that same script:
// `isThumbnailWorker` tells the entry to serve thumbnails there and mount nothing.
import { shallowRef, watch, onBeforeUnmount, type ShallowRef } from 'vue'

/** The longer side of a square tile in CSS pixels, at its widest. */
const TILE_EDGE = 256
/** Thumbnails kept for tiles no longer shown; the oldest unused ones go first. */
const CACHE_LIMIT = 400
/** A worker with nothing to do for this long is ended; it holds a copy of the whole script. */
const WORKER_IDLE_MS = 8000
const WORKER_NAME = 'kovra-thumbnails'

export type Thumbnail =
  | { state: 'pending' }
  | { state: 'ready'; url: string }
  /** No worker can make one here: the tile shows the picture itself. */
  | { state: 'source' }
  /** The picture cannot be decoded: the tile shows its file sign. */
  | { state: 'failed' }

interface ThumbnailRequest {
  id: number
  blob: Blob
  edge: number
}

type ThumbnailAnswer = { id: number; blob: Blob } | { id: number; failed: true } | { id: number; unsupported: true }

export function isThumbnailWorker(): boolean {
  return typeof document === 'undefined' && typeof self !== 'undefined' && self.name === WORKER_NAME
}

/** Worker side: each request's picture scaled so its shorter side is `edge`, as JPEG. */
export function serveThumbnails(scope: DedicatedWorkerGlobalScope): void {
  scope.onmessage = async (event: MessageEvent<ThumbnailRequest>) => {
    const { id, blob, edge } = event.data
    scope.postMessage(await scaledPicture(id, blob, edge))
  }
}

async function scaledPicture(id: number, blob: Blob, edge: number): Promise<ThumbnailAnswer> {
  if (typeof OffscreenCanvas !== 'function' || typeof createImageBitmap !== 'function') return { id, unsupported: true }
  let bitmap: ImageBitmap
  try {
    // Decoding straight to the width the tile needs; a wide picture needs its height instead.
    bitmap = await createImageBitmap(blob, { resizeWidth: edge, resizeQuality: 'medium' })
    if (bitmap.height < edge && bitmap.height < bitmap.width) {
      bitmap.close()
      bitmap = await createImageBitmap(blob, { resizeHeight: edge, resizeQuality: 'medium' })
    }
  } catch {
    return { id, failed: true }
  }
  try {
    const canvas = new OffscreenCanvas(bitmap.width, bitmap.height)
    const context = canvas.getContext('2d')
    if (!context) return { id, unsupported: true }
    context.drawImage(bitmap, 0, 0)
    return { id, blob: await canvas.convertToBlob({ type: 'image/jpeg', quality: 0.85 }) }
  } catch {
    return { id, unsupported: true }
  } finally {
    bitmap.close()
  }
}

interface Entry {
  source: string
  value: ShallowRef<Thumbnail>
  /** Tiles showing it; an entry nobody shows may be evicted, and is skipped while still queued. */
  users: number
  started: boolean
}

const entries = new Map<string, Entry>()
const queue: Entry[] = []
let worker: Worker | null = null
let workerBroken = false
let busy: Entry | null = null
/** Settles the request in the worker: its answer, or null when the worker failed. */
let settle: ((answer: ThumbnailAnswer | null) => void) | null = null
let nextId = 0
let idleTimer = 0

function workerUrl(): string {
  return import.meta.url
}

function startWorker(): Worker | null {
  if (worker || workerBroken) return worker
  if (typeof Worker !== 'function' || typeof OffscreenCanvas !== 'function') {
    workerBroken = true
    return null
  }
  try {
    worker = new Worker(workerUrl(), { type: 'module', name: WORKER_NAME })
  } catch {
    workerBroken = true
    return null
  }
  worker.onmessage = (event: MessageEvent<ThumbnailAnswer>) => settle?.(event.data)
  worker.onerror = () => {
    // A worker that cannot start leaves every tile to show its source, as without a worker.
    workerBroken = true
    stopWorker()
    for (const entry of queue) showSource(entry)
    queue.length = 0
    settle?.(null)
  }
  return worker
}

function stopWorker(): void {
  worker?.terminate()
  worker = null
  window.clearTimeout(idleTimer)
}

function showSource(entry: Entry): void {
  entry.value.value = { state: 'source' }
}

function edge(): number {
  return Math.ceil(TILE_EDGE * Math.min(2, Math.max(1, window.devicePixelRatio || 1)))
}

async function pump(): Promise<void> {
  if (busy) return
  let entry: Entry | undefined
  while ((entry = queue.shift()) && entry.users === 0) entries.delete(entry.source)
  if (!entry) {
    window.clearTimeout(idleTimer)
    idleTimer = window.setTimeout(stopWorker, WORKER_IDLE_MS)
    return
  }
  window.clearTimeout(idleTimer)
  busy = entry
  entry.started = true
  const running = startWorker()
  if (!running) {
    busy = null
    showSource(entry)
    return void pump()
  }
  let blob: Blob
  try {
    // Reading the bytes is no decode; it stays out of the worker so blob links of the page work.
    blob = await (await fetch(entry.source)).blob()
  } catch {
    busy = null
    showSource(entry)
    return void pump()
  }
  const id = ++nextId
  const answer = await new Promise<ThumbnailAnswer | null>((resolve) => {
    settle = (value) => {
      if (value === null || value.id === id) resolve(value)
    }
    running.postMessage({ id, blob, edge: edge() } satisfies ThumbnailRequest)
  })
  settle = null
  busy = null
  if (answer && 'blob' in answer) entry.value.value = { state: 'ready', url: URL.createObjectURL(answer.blob) }
  else if (answer && 'failed' in answer) entry.value.value = { state: 'failed' }
  else showSource(entry)
  evict()
  void pump()
}

function evict(): void {
  if (entries.size <= CACHE_LIMIT) return
  for (const [source, entry] of entries) {
    if (entries.size <= CACHE_LIMIT) return
    if (entry.users > 0 || !entry.started || entry === busy) continue
    entries.delete(source)
    release(entry)
  }
}

function release(entry: Entry): void {
  const shown = entry.value.value
  if (shown.state === 'ready') URL.revokeObjectURL(shown.url)
}

function take(source: string): Entry {
  let entry = entries.get(source)
  if (entry) {
    // Most recently used last, so eviction meets it late.
    entries.delete(source)
  } else {
    entry = { source, value: shallowRef<Thumbnail>({ state: 'pending' }), users: 0, started: false }
    queue.push(entry)
  }
  entries.set(source, entry)
  entry.users += 1
  void pump()
  return entry
}

function leave(entry: Entry): void {
  entry.users = Math.max(0, entry.users - 1)
}

/** The tile-sized picture for `source` (a link the page can fetch), while `wanted` holds. */
export function useThumbnail(source: () => string, wanted: () => boolean): ShallowRef<Thumbnail> {
  const shown = shallowRef<Thumbnail>({ state: 'pending' })
  let current: Entry | null = null
  let stopFollowing: (() => void) | null = null
  watch(
    () => (wanted() ? source() : ''),
    (link) => {
      stopFollowing?.()
      stopFollowing = null
      if (current) leave(current)
      current = null
      if (!link) {
        shown.value = { state: 'pending' }
        return
      }
      const entry = take(link)
      current = entry
      stopFollowing = watch(entry.value, (value) => (shown.value = value), { immediate: true })
    },
    { immediate: true },
  )
  onBeforeUnmount(() => {
    stopFollowing?.()
    if (current) leave(current)
  })
  return shown
}
