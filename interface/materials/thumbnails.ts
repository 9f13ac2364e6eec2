// Tile-sized pictures made off the page thread. A full picture shown in a small tile costs the page
// a full decode when it is painted; hundreds of large pictures held the page for seconds. Here a
// worker decodes each picture, scales it to tile size and hands back a small JPEG the tile shows.
//
// The interface is one script (the host embeds exactly one), so the worker runs that same script:
// `isThumbnailWorker` tells the entry to serve thumbnails there and mount nothing.
import { shallowRef, watch, onBeforeUnmount, type ShallowRef } from 'vue'
import { REQUEST_TOTAL_TIMEOUT_MS, requestBound } from '@/core/request'

/** A square tile's side in CSS pixels, at its widest. */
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

/** What the worker side uses of its global scope (the page's type library has no worker types). */
export interface ThumbnailWorkerScope {
  onmessage: ((event: MessageEvent<ThumbnailRequest>) => void) | null
  postMessage(message: ThumbnailAnswer): void
}

/** Worker side: each request's picture scaled so its shorter side is `edge`, as JPEG. */
export function serveThumbnails(scope: ThumbnailWorkerScope): void {
  scope.onmessage = (event) => {
    const { id, blob, edge } = event.data
    void scaledPicture(id, blob, edge).then((answer) => scope.postMessage(answer))
  }
}

async function scaledPicture(id: number, blob: Blob, edge: number): Promise<ThumbnailAnswer> {
  if (typeof OffscreenCanvas !== 'function' || typeof createImageBitmap !== 'function') return { id, unsupported: true }
  let bitmap: ImageBitmap
  try {
    // Scaled to the width the tile needs; a wide picture needs its height instead.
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
/** The files behind the page's own preview links: the page's policy lets it fetch no blob link. */
const localFiles = new Map<string, Blob>()

/** A preview link for a local file, whose tile thumbnail is made from the file itself. */
export function localPreviewLink(file: Blob): string {
  const link = URL.createObjectURL(file)
  localFiles.set(link, file)
  return link
}

export function releaseLocalPreviewLink(link: string): void {
  URL.revokeObjectURL(link)
  localFiles.delete(link)
}

/** One worker and the request it is working on. */
interface Lane {
  worker: Worker
  busy: Entry | null
  /** Settles the request: its answer, or null when the worker failed. */
  settle: ((answer: ThumbnailAnswer | null) => void) | null
}

const lanes: Lane[] = []
let workersBroken = false
let nextId = 0
let idleTimer = 0

/** Workers beside the page: one core is left to the page, whose frames must not wait for decodes. */
function laneCount(): number {
  return Math.max(1, Math.min(3, (navigator.hardwareConcurrency || 2) - 1))
}

function startLane(): Lane | null {
  if (workersBroken || typeof Worker !== 'function' || typeof OffscreenCanvas !== 'function') {
    workersBroken = true
    return null
  }
  let worker: Worker
  try {
    worker = new Worker(import.meta.url, { type: 'module', name: WORKER_NAME })
  } catch {
    workersBroken = true
    return null
  }
  const lane: Lane = { worker, busy: null, settle: null }
  worker.onmessage = (event: MessageEvent<ThumbnailAnswer>) => lane.settle?.(event.data)
  worker.onerror = () => {
    // A worker that cannot run leaves every tile to show its source, as without workers.
    workersBroken = true
    for (const entry of queue) showSource(entry)
    queue.length = 0
    for (const each of lanes) each.settle?.(null)
    stopWorkers()
  }
  lanes.push(lane)
  return lane
}

function stopWorkers(): void {
  for (const lane of lanes.splice(0)) lane.worker.terminate()
  window.clearTimeout(idleTimer)
}

function showSource(entry: Entry): void {
  entry.value.value = { state: 'source' }
}

function edge(): number {
  return Math.ceil(TILE_EDGE * Math.min(2, Math.max(1, window.devicePixelRatio || 1)))
}

function nextWanted(): Entry | undefined {
  let entry: Entry | undefined
  while ((entry = queue.shift()) && entry.users === 0) entries.delete(entry.source)
  return entry
}

function pump(): void {
  window.clearTimeout(idleTimer)
  while (queue.length > 0) {
    const lane = lanes.find((each) => !each.busy) ?? (lanes.length < laneCount() ? startLane() : null)
    if (!lane) break
    const entry = nextWanted()
    if (!entry) break
    void work(lane, entry)
  }
  if (queue.length === 0 && lanes.every((lane) => !lane.busy)) idleTimer = window.setTimeout(stopWorkers, WORKER_IDLE_MS)
  if (workersBroken) for (let entry; (entry = nextWanted());) showSource(entry)
}

async function work(lane: Lane, entry: Entry): Promise<void> {
  lane.busy = entry
  entry.started = true
  let answer: ThumbnailAnswer | null
  try {
    // Reading the bytes is no decode; a server's picture is read here, where its access is known.
    // Bounded in time: a stalled answer would hold this worker's lane, and every tile behind it.
    const signal = AbortSignal.timeout(requestBound(REQUEST_TOTAL_TIMEOUT_MS))
    const blob = localFiles.get(entry.source) ?? (await (await fetch(entry.source, { signal })).blob())
    const id = ++nextId
    answer = await new Promise<ThumbnailAnswer | null>((resolve) => {
      lane.settle = (value) => {
        if (value === null || value.id === id) resolve(value)
      }
      lane.worker.postMessage({ id, blob, edge: edge() } satisfies ThumbnailRequest)
    })
  } catch {
    answer = null
  }
  lane.settle = null
  lane.busy = null
  if (answer && 'blob' in answer) entry.value.value = { state: 'ready', url: URL.createObjectURL(answer.blob) }
  else if (answer && 'failed' in answer) entry.value.value = { state: 'failed' }
  else showSource(entry)
  evict()
  pump()
}

function evict(): void {
  if (entries.size <= CACHE_LIMIT) return
  for (const [source, entry] of entries) {
    if (entries.size <= CACHE_LIMIT) return
    if (entry.users > 0 || !entry.started || lanes.some((lane) => lane.busy === entry)) continue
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
  pump()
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
