// The language-model and image-model records as the model settings edit them: client defaults,
// provider defaults of the image model, snapshots and the body a save sends.

export interface ProviderEntry {
  base_url?: string
  model?: string
  api_key?: string
  extra?: Record<string, unknown>
  [field: string]: unknown
}

export interface ModelConfig {
  api_key: string
  api_key_env: string
  provider: string
  base_url: string
  model: string
  extra: Record<string, unknown>
  provider_configs: Record<string, ProviderEntry>
  enable_thinking: boolean
  /** Numbers, or the text of a field being typed in (empty when cleared). */
  thinking_budget: number | string
  timeout: number | string
  [field: string]: unknown
}

/** `LlmConfig` and `ImageModelConfig` share their shape. */
export type LlmConfig = ModelConfig
export type ImageModelConfig = ModelConfig

export const OPENAI_BASE_URL = 'https://api.openai.com/v1'

export function defaultModelConfig(): ModelConfig {
  return {
    api_key: '',
    api_key_env: 'KOVRA_LLM_API_KEY',
    provider: 'openai',
    base_url: '',
    model: '',
    extra: {},
    provider_configs: {},
    enable_thinking: true,
    thinking_budget: 1024,
    timeout: 60,
  }
}

/** A deep copy of JSON data; works on reactive proxies, which `structuredClone` refuses. */
function plainCopy<T>(value: T): T {
  return JSON.parse(JSON.stringify(value)) as T
}

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value)
}

/** Client defaults with the server's record laid over them; unknown fields stay. */
export function modelConfigOf(config: unknown): ModelConfig {
  const record = { ...defaultModelConfig(), ...(isObject(config) ? plainCopy(config) : {}) } as ModelConfig
  if (!isObject(record.extra)) record.extra = {}
  if (!isObject(record.provider_configs)) record.provider_configs = {}
  return record
}

export type ImageProvider = 'openai' | 'kie_gpt_image_2' | 'google_gemini_native'

export interface ImageProviderEntry {
  value: ImageProvider
  label: string
  baseUrl: string
  model: string
  extra: Record<string, string>
}

export const IMAGE_PROVIDERS: readonly ImageProviderEntry[] = [
  {
    value: 'openai',
    label: 'OpenAI',
    baseUrl: OPENAI_BASE_URL,
    model: 'gpt-image-2',
    extra: { aspect_ratio: '3:4', canvas_size: '1024x1536' },
  },
  {
    value: 'kie_gpt_image_2',
    label: 'KIE',
    baseUrl: 'https://api.kie.ai/api/v1/jobs/createTask',
    model: 'gpt-image-2-image-to-image',
    extra: { upload_url: 'https://api.kie.ai/api/file-stream-upload', aspect_ratio: '3:4', image_size: '4K' },
  },
  {
    value: 'google_gemini_native',
    label: 'Google',
    baseUrl: 'https://gemini-relay.kovra.local',
    model: 'gemini-3-pro-image-preview',
    extra: { aspect_ratio: '3:4', image_size: '4K' },
  },
]

export const ASPECT_RATIOS = ['3:4', '1:1', '4:3', '9:16', '16:9'] as const
export const CANVAS_SIZES = [
  { value: '1024x1536', label: '1024 x 1536' },
  { value: '1536x1024', label: '1536 x 1024' },
  { value: '1024x1024', label: '1024 x 1024' },
  { value: '2480x3312', label: '2480 x 3312' },
] as const
export const IMAGE_SIZES = ['1K', '2K', '4K'] as const

/** Any identifier but the last two providers counts as OpenAI. */
export function imageProviderOf(provider: string): ImageProviderEntry {
  return IMAGE_PROVIDERS.find((entry) => entry.value === provider) ?? IMAGE_PROVIDERS[0]
}

function filled(value: unknown): boolean {
  return value !== undefined && value !== null && String(value) !== ''
}

/** Empty address and model take the provider's; `extra` holds exactly the provider's keys. */
export function applyProviderDefaults(record: ModelConfig): ModelConfig {
  const provider = imageProviderOf(record.provider)
  const extra = Object.fromEntries(
    Object.entries(provider.extra).map(([key, fallback]) => [key, filled(record.extra[key]) ? record.extra[key] : fallback]),
  )
  return { ...record, base_url: record.base_url || provider.baseUrl, model: record.model || provider.model, extra }
}

/** The current provider's fields kept in `provider_configs`, so switching back restores them. */
export function withCurrentProviderStored(record: ModelConfig): ModelConfig {
  const entry: ProviderEntry = {
    ...record.provider_configs[record.provider],
    base_url: record.base_url,
    model: record.model,
    api_key: record.api_key,
    extra: { ...record.extra },
  }
  return { ...record, provider_configs: { ...record.provider_configs, [record.provider]: entry } }
}

export function switchImageProvider(record: ModelConfig, provider: string): ModelConfig {
  const stored = withCurrentProviderStored(record)
  const next: ModelConfig = { ...stored, provider }
  // A provider used before gets its own values back; a new one starts from its defaults, so the
  // address and key of one provider are never sent to another.
  const entry = stored.provider_configs[provider] ?? {}
  next.base_url = String(entry.base_url ?? '')
  next.model = String(entry.model ?? '')
  next.api_key = String(entry.api_key ?? '')
  next.extra = isObject(entry.extra) ? { ...entry.extra } : {}
  return applyProviderDefaults(next)
}

export const NUMBER_FIELDS = [
  { field: 'thinking_budget', label: '思考 Token 预算', min: 0 },
  { field: 'timeout', label: '超时时间限制 (秒)', min: 1 },
] as const

/** A number field's value, or null while it is empty or no number. */
export function numberOf(value: unknown): number | null {
  const text = String(value ?? '').trim()
  if (text === '') return null
  const number = Number(text)
  return Number.isFinite(number) ? number : null
}

/**
 * The record with its numbers converted, or the label of the first number that is missing or
 * below its minimum: a timeout of 0 would make every model call fail at once.
 */
export function withNumbers(record: ModelConfig): { record: ModelConfig } | { invalid: string; min: number } {
  const converted = { ...record }
  for (const { field, label, min } of NUMBER_FIELDS) {
    const value = numberOf(record[field])
    if (value === null || value < min) return { invalid: label, min }
    converted[field] = value
  }
  return { record: converted }
}

/** The comparison text leaves out `enable_thinking`, which saves on its own. */
function snapshotRecord(record: ModelConfig): Record<string, unknown> {
  const { enable_thinking: _saved, ...rest } = record
  return { ...rest, thinking_budget: numberOf(record.thinking_budget), timeout: numberOf(record.timeout) }
}

export function llmSnapshotRecord(record: ModelConfig): Record<string, unknown> {
  return snapshotRecord(record)
}

export function imageModelSnapshotRecord(record: ModelConfig): Record<string, unknown> {
  return snapshotRecord(withCurrentProviderStored(record))
}

/**
 * The body of a save. An empty key means "keep the stored one" and is left out, unless the
 * operator emptied that key field on purpose (`cleared` holds those providers): an answer that
 * left the key out must not wipe it on the next save.
 */
export function bodyWithKeptKeys(record: ModelConfig, cleared: ReadonlySet<string>): Record<string, unknown> {
  const body: Record<string, unknown> = plainCopy(record)
  if (!record.api_key && !cleared.has(record.provider)) delete body.api_key
  const configs = body.provider_configs as Record<string, ProviderEntry>
  for (const [provider, entry] of Object.entries(configs)) {
    if (!entry.api_key && !cleared.has(provider)) delete entry.api_key
  }
  return body
}

export interface ConnectionTestAnswer {
  ok?: boolean
  latency_ms?: number | null
  reply?: string | null
  error?: string | null
}

/** The result line of a connection test. */
export function connectionTestText(answer: ConnectionTestAnswer): string {
  if (!answer.ok) return `连接失败：${answer.error || '未知错误'}`
  const latency = typeof answer.latency_ms === 'number' ? `（${answer.latency_ms}ms）` : ''
  return `连接成功${latency}：${answer.reply || '模型已响应'}`
}
