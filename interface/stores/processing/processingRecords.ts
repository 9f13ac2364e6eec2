// Records of the server's material processing: offered choices, configuration and jobs.

export interface ProcessingChoice {
  label: string
  value: string
}

export interface ProcessingOptions {
  crop_priorities?: ProcessingChoice[]
  watermarks?: ProcessingChoice[]
  [field: string]: unknown
}

function isChoice(value: unknown): value is ProcessingChoice {
  const entry = value as { label?: unknown; value?: unknown } | null
  return typeof entry === 'object' && entry !== null && typeof entry.label === 'string' && typeof entry.value === 'string'
}

/**
 * The options answer with its lists checked, or null when it is no such record: a list that is
 * present must be a list, and entries without a text label and value are dropped.
 */
export function processingOptionsOf(answer: unknown): ProcessingOptions | null {
  if (typeof answer !== 'object' || answer === null || Array.isArray(answer)) return null
  const options: ProcessingOptions = { ...(answer as ProcessingOptions) }
  for (const key of ['crop_priorities', 'watermarks'] as const) {
    const list = options[key]
    if (list === undefined || list === null) delete options[key]
    else if (!Array.isArray(list)) return null
    else options[key] = list.filter(isChoice)
  }
  return options
}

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

/** How pictures are processed; a processing job and a new task both carry these choices. */
export interface ProcessingChoices {
  crop_priority: string
  watermark: string
  flip: boolean
  transparent_bg: boolean
  slideshow: boolean
  smart_sort: boolean
}

export interface ProcessingJobRequest extends ProcessingChoices {
  platform: string
  source_paths: string[]
}

export interface ProcessingJobResult {
  success: boolean
  images: string[]
  videos: string[]
  vertical_image: string | null
}

export interface ProcessingJob {
  id: string | number
  /** `queued` and `processing` while the job runs; any other value ends it. */
  status: string
  platform?: string
  created_at?: string
  completed_at?: string | null
  output_dir?: string
  request?: Partial<ProcessingJobRequest> | null
  result?: ProcessingJobResult | null
  [field: string]: unknown
}

export function isJobRunning(job: Pick<ProcessingJob, 'status'> | null | undefined): boolean {
  return job?.status === 'queued' || job?.status === 'processing'
}

const TEXT_FIELDS = ['output_dir', 'smart_crop_model_path', 'transnet_weights_path'] as const
const NUMBER_FIELDS = [
  'target_width',
  'target_height',
  'transnet_threshold',
  'max_scene_duration',
  'min_scene_count',
  'min_laplacian',
  'smart_crop_conf_thresh',
  'smart_crop_expand_ratio',
] as const

export function defaultProcessingConfig(): ProcessingConfig {
  return {
    output_dir: '',
    smart_crop_model_path: '',
    transnet_weights_path: '',
    target_width: 1440,
    target_height: 1920,
    transnet_threshold: 0.02,
    max_scene_duration: 1.5,
    min_scene_count: 6,
    min_laplacian: 30,
    smart_crop_enabled: true,
    smart_crop_conf_thresh: 0.35,
    smart_crop_expand_ratio: 0.2,
  }
}

/** Lays a configuration answer over the defaults: a missing or null number takes its default, 0 stays 0. */
export function normalizeProcessingConfig(raw: unknown): ProcessingConfig {
  const source = (raw && typeof raw === 'object' ? raw : {}) as Record<string, unknown>
  const config = defaultProcessingConfig()
  for (const field of TEXT_FIELDS) {
    const value = source[field]
    config[field] = value == null || value === '' ? '' : String(value)
  }
  for (const field of NUMBER_FIELDS) {
    const value = source[field]
    if (value != null) config[field] = Number(value)
  }
  config.smart_crop_enabled = source.smart_crop_enabled !== false
  return config
}

/** The record sent by PUT: all twelve fields, texts trimmed, numbers as numbers. */
export function cleanProcessingConfig(config: ProcessingConfig): ProcessingConfig {
  const cleaned = defaultProcessingConfig()
  for (const field of TEXT_FIELDS) cleaned[field] = String(config[field] ?? '').trim()
  for (const field of NUMBER_FIELDS) cleaned[field] = Number(config[field])
  cleaned.smart_crop_enabled = Boolean(config.smart_crop_enabled)
  return cleaned
}
