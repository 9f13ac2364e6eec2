// Server-side material processing: a job goes queued → processing → completed and leaves
// real result files under the data folder, derived from its inputs (pictures cropped to
// the configured target size, flipped and watermarked as asked; videos kept as clips).
import sharp, { type Sharp } from 'sharp'
import { randomBytes } from 'node:crypto'
import { copyFile, mkdir, stat } from 'node:fs/promises'
import { basename, extname, join } from 'node:path'
import { dataDirOf, resolveDataPath, serverPathOf } from './dataDir'
import type { SimState } from './state'
import { simSpeedOf } from './simSpeed'
import { taskTimestamp } from './taskQueue'

export interface ProcessingConfig {
  output_dir: string
  smart_crop_model_path: string
  transnet_weights_path: string
  target_width: number
  target_height: number
  transnet_threshold: number
  max_scene_duration: number
  min_scene_count: number
  min_laplacian: number
  smart_crop_enabled: boolean
  smart_crop_conf_thresh: number
  smart_crop_expand_ratio: number
}

export interface JobRequest {
  platform: string
  source_paths: string[]
  crop_priority: string
  watermark: string
  flip: boolean
  transparent_bg: boolean
  slideshow: boolean
  smart_sort: boolean
}

export interface ProcessingJob {
  id: string
  status: 'queued' | 'processing' | 'completed' | 'failed'
  platform: string
  created_at: string
  completed_at: string | null
  output_dir: string
  request: JobRequest
  result: { success: boolean; images: string[]; videos: string[]; vertical_image: string | null }
  error?: string
  user_id: string
}

/** A job as answered: the owner stays on the server. */
export type PublicJob = Omit<ProcessingJob, 'user_id'>

/** How long the phases of a job take at speed 1; test controls may change them. */
export interface ProcessingPace {
  queued_ms: number
  processing_ms: number
  /** Run the whole job before the creation is answered. */
  finish_before_answer: boolean
}

export const CROP_PRIORITIES = [
  { label: '顶部', value: 'top' },
  { label: '鼻子', value: 'nose' },
  { label: '居中', value: 'center' },
  { label: '底部', value: 'bottom' },
]

export const WATERMARKS = [
  { label: '无水印', value: '' },
  { label: '右下角店铺标识', value: 'corner-badge' },
  { label: '斜向文字水印', value: 'diagonal-text' },
]

/** Labels the server shows for offered choices, by value, in place of the built-in ones (test controls set them). */
export function processingOptionLabelsOf(state: SimState): Map<string, string> {
  return state.resource('processing-option-labels', () => new Map<string, string>())
}

/** The offered choices as `/processing/options` answers them. */
export function processingOptionsOf(state: SimState): { crop_priorities: typeof CROP_PRIORITIES; watermarks: typeof WATERMARKS } {
  const labels = processingOptionLabelsOf(state)
  const relabel = (entry: { label: string; value: string }) => ({ ...entry, label: labels.get(entry.value) ?? entry.label })
  return { crop_priorities: CROP_PRIORITIES.map(relabel), watermarks: WATERMARKS.map(relabel) }
}

const PICTURE = /\.(png|jpe?g|webp|gif|bmp|avif)$/i
const VIDEO = /\.(mp4|mov|avi|mkv|webm|m4v)$/i

export function processingConfigOf(state: SimState): ProcessingConfig {
  return state.resource<ProcessingConfig>('processing-config', () => ({
    output_dir: 'processed',
    smart_crop_model_path: 'models/yolov8n-pose.pt',
    transnet_weights_path: 'models/transnetv2-weights',
    target_width: 1440,
    target_height: 1920,
    transnet_threshold: 0.02,
    max_scene_duration: 1.5,
    min_scene_count: 6,
    min_laplacian: 30,
    smart_crop_enabled: true,
    smart_crop_conf_thresh: 0.35,
    smart_crop_expand_ratio: 0.2,
  }))
}

export function processingPaceOf(state: SimState): ProcessingPace {
  return state.resource<ProcessingPace>('processing-pace', () => ({ queued_ms: 800, processing_ms: 2500, finish_before_answer: false }))
}

function cropPosition(priority: string, smartCrop: boolean): string | number {
  switch (priority) {
    case 'top':
      return 'north'
    case 'bottom':
      return 'south'
    case 'nose':
      return smartCrop ? sharp.strategy.attention : 'north'
    default:
      return 'centre'
  }
}

function watermarkOverlay(kind: string, width: number, height: number): Buffer | null {
  if (kind === 'corner-badge') {
    const w = Math.round(width * 0.28)
    const h = Math.round(w * 0.3)
    return Buffer.from(
      `<svg xmlns="http://www.w3.org/2000/svg" width="${width}" height="${height}">` +
        `<rect x="${width - w - 24}" y="${height - h - 24}" width="${w}" height="${h}" rx="${h / 4}" fill="#000" fill-opacity="0.45"/>` +
        `<text x="${width - w / 2 - 24}" y="${height - h / 2 - 24}" font-size="${h * 0.45}" fill="#fff" text-anchor="middle" dominant-baseline="middle" font-family="sans-serif">KOVRA</text></svg>`,
    )
  }
  if (kind === 'diagonal-text') {
    return Buffer.from(
      `<svg xmlns="http://www.w3.org/2000/svg" width="${width}" height="${height}">` +
        `<text x="50%" y="50%" font-size="${Math.round(width / 8)}" fill="#fff" fill-opacity="0.35" text-anchor="middle" ` +
        `transform="rotate(-30 ${width / 2} ${height / 2})" font-family="sans-serif">KOVRA SAMPLE</text></svg>`,
    )
  }
  return null
}

/** A stand-in picture for a link source: the sim never downloads anything. */
function linkPlaceholder(link: string, width: number, height: number): Sharp {
  let hash = 0
  for (const char of link) hash = (hash * 31 + char.charCodeAt(0)) >>> 0
  const hue = hash % 360
  const svg =
    `<svg xmlns="http://www.w3.org/2000/svg" width="${width}" height="${height}">` +
    `<defs><linearGradient id="g" x1="0" y1="0" x2="1" y2="1"><stop offset="0" stop-color="hsl(${hue},70%,62%)"/>` +
    `<stop offset="1" stop-color="hsl(${(hue + 60) % 360},70%,42%)"/></linearGradient></defs>` +
    `<rect width="100%" height="100%" fill="url(#g)"/></svg>`
  return sharp(Buffer.from(svg))
}

export class ProcessingJobs {
  private readonly jobs = new Map<string, ProcessingJob>()
  private readonly timers = new Set<ReturnType<typeof setTimeout>>()
  private closed = false

  constructor(private readonly state: SimState) {}

  get(id: string): ProcessingJob | undefined {
    return this.jobs.get(id)
  }

  /** Creates a job; resolves once it is queued, or once it ended when the pace says so. */
  async create(request: JobRequest, userId: string): Promise<PublicJob> {
    const id = `pj-${Date.now().toString(36)}-${randomBytes(3).toString('hex')}`
    const job: ProcessingJob = {
      id,
      status: 'queued',
      platform: request.platform,
      created_at: taskTimestamp(),
      completed_at: null,
      output_dir: `${processingConfigOf(this.state).output_dir || 'processed'}/${id}`,
      request,
      result: { success: false, images: [], videos: [], vertical_image: null },
      user_id: userId,
    }
    this.jobs.set(id, job)
    const pace = processingPaceOf(this.state)
    if (pace.finish_before_answer) {
      await this.process(job)
      return this.public(job)
    }
    this.later(pace.queued_ms, async () => {
      this.change(job, { status: 'processing' })
      await this.process(job, pace.processing_ms)
    })
    return this.public(job)
  }

  close(): void {
    this.closed = true
    for (const timer of this.timers) clearTimeout(timer)
    this.timers.clear()
  }

  public(job: ProcessingJob): PublicJob {
    const { user_id: _owner, ...shown } = job
    return structuredClone(shown)
  }

  private later(ms: number, work: () => Promise<void>): void {
    const timer = setTimeout(
      () => {
        this.timers.delete(timer)
        if (!this.closed) void work()
      },
      ms / simSpeedOf(this.state),
    )
    this.timers.add(timer)
  }

  private change(job: ProcessingJob, changes: Partial<ProcessingJob>): void {
    Object.assign(job, changes)
    this.state.broadcast('processing.updated', { job: this.public(job) }, { userId: job.user_id })
  }

  private async process(job: ProcessingJob, minimumMs = 0): Promise<void> {
    const started = Date.now()
    try {
      const folder = join(dataDirOf(this.state), job.output_dir)
      await mkdir(folder, { recursive: true })
      const images: string[] = []
      const videos: string[] = []
      for (const [index, source] of job.request.source_paths.entries()) {
        const made = await this.processOne(source, index, folder, job.request)
        if (made?.kind === 'image') images.push(serverPathOf(this.state, made.file))
        if (made?.kind === 'video') videos.push(serverPathOf(this.state, made.file))
      }
      const wait = minimumMs / simSpeedOf(this.state) - (Date.now() - started)
      if (wait > 0) await new Promise((resolve) => setTimeout(resolve, wait))
      if (this.closed) return
      const success = images.length + videos.length > 0
      this.change(job, {
        status: success ? 'completed' : 'failed',
        completed_at: taskTimestamp(),
        result: { success, images, videos, vertical_image: images[0] ?? null },
        ...(success ? {} : { error: '没有可处理的素材' }),
      })
    } catch (caught) {
      if (this.closed) return
      this.change(job, {
        status: 'failed',
        completed_at: taskTimestamp(),
        error: `处理失败：${caught instanceof Error ? caught.message : String(caught)}`,
      })
    }
  }

  private async processOne(
    source: string,
    index: number,
    folder: string,
    request: JobRequest,
  ): Promise<{ kind: 'image' | 'video'; file: string } | null> {
    const config = processingConfigOf(this.state)
    const width = Math.max(16, Math.round(config.target_width) || 1440)
    const height = Math.max(16, Math.round(config.target_height) || 1920)
    const prefix = String(index + 1).padStart(3, '0')
    const isLink = /^https?:\/\//i.test(source.trim())
    const absolute = isLink ? null : resolveDataPath(this.state, source.trim())
    const info = absolute ? await stat(absolute).catch(() => null) : null
    if (!isLink && !info?.isFile()) return null

    if (absolute && VIDEO.test(absolute)) {
      const file = join(folder, `${prefix}-clip${extname(absolute).toLowerCase()}`)
      await copyFile(absolute, file)
      return { kind: 'video', file }
    }
    // Stored names may lack an extension; whatever the picture decoder reads is a picture.
    if (
      absolute &&
      !PICTURE.test(absolute) &&
      !(await sharp(absolute)
        .metadata()
        .then(
          (meta) => Boolean(meta.format),
          () => false,
        ))
    ) {
      return null
    }

    let picture = absolute ? sharp(absolute).rotate() : linkPlaceholder(source, width, height)
    picture = picture.resize(width, height, { fit: 'cover', position: cropPosition(request.crop_priority, config.smart_crop_enabled) })
    if (request.flip) picture = picture.flop()
    const overlay = watermarkOverlay(request.watermark, width, height)
    if (overlay) picture = picture.composite([{ input: overlay }])
    const stem = absolute ? basename(absolute, extname(absolute)) : 'link'
    const file = join(folder, `${prefix}-${stem}.jpg`)
    await picture.jpeg({ quality: 86 }).toFile(file)
    return { kind: 'image', file }
  }
}

export function processingJobsOf(state: SimState): ProcessingJobs {
  return state.resource('processing-jobs', () => new ProcessingJobs(state))
}
