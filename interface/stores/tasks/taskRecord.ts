// The task record as the server sends it, its statuses and the records around it.
import type { ProcessingChoices } from '../processing/processingRecords'

export type TaskType = 'publish-item' | 'publish-content'
export type TaskPhase = 'preparing' | 'downloading' | 'processing' | 'publishing' | 'awaiting_captcha'
export type TaskStatus = 'pending' | 'waiting' | 'processing' | 'debugging' | 'completed' | 'success' | 'failed' | 'cancelled'

/** Every field but `id` may be missing; unknown fields are kept as they came. */
export interface TaskRecord {
  id: number
  type?: TaskType | (string & {})
  title?: string
  status?: TaskStatus | (string & {})
  status_phase?: TaskPhase | (string & {})
  /** "YYYY-MM-DD HH:MM:SS" or the same with "T" between date and time. */
  created_at?: string
  updated_at?: string
  started_at?: string
  completed_at?: string
  error?: string
  captcha_required?: boolean
  captcha_error?: string
  platform?: string
  account?: string
  user_id?: string
  user_display_name?: string
  url?: string
  price?: string
  shipping_time?: string
  colors?: string[]
  merchant_code?: string
  size?: string[]
  sku_images?: string[]
  content_type?: string
  published_content_types?: string[]
  item_ids?: Array<string | number>
  item_id?: string | number
  headed?: boolean
  input_paths?: string[]
  content_image_groups?: string[][]
  content_video_groups?: Array<string[] | string>
  content_video?: string
  vertical_image?: string
  videos?: string[]
  images?: string[]
  content_image?: string[]
  _cropped_media?: { download?: { content_video?: string; content_video_groups?: Array<string[] | string> } }
  [field: string]: unknown
}

export interface DashboardRow {
  key: string
  platform: string
  account: string
  user_display_name?: string
  item_count: number
  content_count: number
  task_count: number
  published_count: number
}

export interface DashboardRecord {
  today: { rows: DashboardRow[] }
  platforms: Array<{ id: string; [field: string]: unknown }>
  [field: string]: unknown
}

export interface TaskLogEntry {
  created_at: string
  level: string
  stage: string
  message: string
  source: string
  details?: {
    duration_ms?: number
    since_previous_ms?: number
    function?: string
    line?: string
    action?: string
    result?: string
    原始信息?: string
    错误类型?: string
    堆栈?: string
    [field: string]: unknown
  }
}

export interface TaskLogAnswer {
  enabled: boolean
  logs: TaskLogEntry[]
}

export interface TaskResetAnswer {
  complete: boolean
  deleted_tasks: number
  freed_bytes: number
  cleanup_failures: Array<{ target: string; path?: string; detail: string }>
}

/** Body of POST /tasks: one new task, possibly for several accounts. */
export interface NewTaskRequest extends ProcessingChoices {
  task_type: TaskType
  /** A platform code or `all`. */
  platform: string
  /** Account keys `<platform>:<account id>`. */
  account: string[]
  browser_mode: 'headless' | 'headed'
  title: string
  ai_generate_title: boolean
  material_url: string
  source_paths: string[]
  ai_image_product_path: string
  ai_image_template_ids: string[]
  ai_image_prompt: string
  notes: string
  price: string
  multi_account_price_decrement_enabled: boolean
  multi_account_price_decrement_amount: string
  shipping_time: string
  colors: string[]
  sku_images: string[]
  merchant_code: string[]
  sizes: string[]
  content_type: string
  item_ids: string[]
  content_image_groups?: string[][]
  vertical_image: string
}

/** Body of PUT /tasks/{id}, built by the task editor. */
export interface TaskEditRecord {
  title: string
  platform: string
  account: string
  url: string
  price: string[]
  shipping_time: string
  colors: string[]
  merchant_code: string[]
  sku_images: string[]
  size: string[]
  content_type: string
  item_ids: string[]
  input_paths: string[]
  headed: boolean
  content_image_groups?: string[][]
  smart_sort?: false
}

/** A record the client can keep: an object with a positive integer `id`. Anything else is dropped. */
export function isTaskRecord(value: unknown): value is TaskRecord {
  const id = (value as { id?: unknown } | null)?.id
  return typeof value === 'object' && value !== null && !Array.isArray(value) && Number.isSafeInteger(id) && (id as number) > 0
}

export function isCompletedStatus(status: unknown): boolean {
  return status === 'completed' || status === 'success'
}

/**
 * The version of a task. Timestamps in the task format order by time when compared
 * as texts, so versions are compared with `<` on strings.
 */
export function taskVersion(task: Pick<TaskRecord, 'updated_at' | 'created_at'>): string {
  return task.updated_at || task.created_at || ''
}

export type DisplayStatus =
  | 'cancelling'
  | 'preparing'
  | 'downloading'
  | 'processing'
  | 'publishing'
  | 'awaiting_captcha'
  | 'completed'
  | 'debugging'
  | 'failed'
  | 'cancelled'
  | 'queued'

export const DISPLAY_STATUS_LABELS: Record<DisplayStatus, string> = {
  cancelling: '取消中',
  preparing: '准备中',
  downloading: '下载中',
  processing: '处理中',
  publishing: '发布中',
  awaiting_captcha: '等待验证码',
  completed: '已完成',
  debugging: '调试中',
  failed: '已失败',
  cancelled: '已取消',
  queued: '排队中',
}

const RUNNING_PHASES = new Set(['downloading', 'processing', 'publishing', 'awaiting_captcha'])
const ACTIVE_DISPLAY_STATUSES = new Set<DisplayStatus>(['preparing', 'downloading', 'processing', 'publishing', 'cancelling'])

export function displayStatus(task: Pick<TaskRecord, 'status' | 'status_phase'>, cancelling = false): DisplayStatus {
  if (cancelling) return 'cancelling'
  const status = task.status
  if (status === 'processing') {
    return RUNNING_PHASES.has(task.status_phase ?? '') ? (task.status_phase as DisplayStatus) : 'preparing'
  }
  if (isCompletedStatus(status)) return 'completed'
  if (status === 'debugging' || status === 'failed' || status === 'cancelled') return status as DisplayStatus
  return 'queued'
}

export function displayStatusLabel(status: DisplayStatus): string {
  return DISPLAY_STATUS_LABELS[status]
}

/** `awaiting_captcha` is not active: the task waits for a person, not for the worker. */
export function isActiveDisplayStatus(status: DisplayStatus): boolean {
  return ACTIVE_DISPLAY_STATUSES.has(status)
}
