// The body of a per-account publish settings write: exactly one of `item_defaults` or
// `content_rules`, each field checked for type and length.
import type { ValidationEntry } from '../taskBodies'

const TEXT_MAX = 200
const SIZES_MAX = 32
const SIZE_TEXT_MAX = 16

const ITEM_TEXTS = ['price', 'shipping_time', 'premium_sku_suffix', 'premium_sku_price_increment', 'pdd_group_price_percent'] as const
const ITEM_FLAGS = ['save_as_draft', 'put_in_warehouse', 'enable_premium_sku', 'enable_size_level_spec_code'] as const
const CONTENT_FLAGS = ['publish_seed_after_item', 'publish_search_after_item', 'detect_duplicate_video'] as const

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value)
}

function problem(loc: string[], msg: string, type = 'value_error'): ValidationEntry {
  return { type, loc: ['body', ...loc], msg }
}

function checkFlags(record: Record<string, unknown>, part: string, flags: readonly string[], problems: ValidationEntry[]): void {
  for (const flag of flags) {
    if (record[flag] !== undefined && typeof record[flag] !== 'boolean')
      problems.push(problem([part, flag], `${flag} 必须是布尔值`, 'bool_type'))
  }
}

function checkText(record: Record<string, unknown>, part: string, field: string, problems: ValidationEntry[]): void {
  const value = record[field]
  if (value === undefined) return
  if (typeof value !== 'string') problems.push(problem([part, field], `${field} 必须是文本`, 'string_type'))
  else if (value.length > TEXT_MAX) problems.push(problem([part, field], `${field} 过长`))
}

export type PublishSettingsPart = { item_defaults: Record<string, unknown> } | { content_rules: Record<string, unknown> }

export function readAccountPublishWrite(body: unknown): { part: PublishSettingsPart } | { problems: ValidationEntry[] } {
  if (!isObject(body)) return { problems: [problem([], '请求内容必须是 JSON 对象', 'model_type')] }
  const parts = ['item_defaults', 'content_rules'].filter((part) => body[part] !== undefined)
  if (parts.length !== 1) return { problems: [problem([], '请只提交 item_defaults 或 content_rules 其中之一')] }
  const [name] = parts
  const record = body[name]
  if (!isObject(record)) return { problems: [problem([name], `${name} 必须是对象`, 'dict_type')] }
  const problems: ValidationEntry[] = []
  if (name === 'item_defaults') {
    for (const field of ITEM_TEXTS) checkText(record, name, field, problems)
    checkFlags(record, name, ITEM_FLAGS, problems)
    const sizes = record.sizes
    if (
      sizes !== undefined &&
      (!Array.isArray(sizes) ||
        sizes.length > SIZES_MAX ||
        !sizes.every((size) => typeof size === 'string' && size.length <= SIZE_TEXT_MAX))
    ) {
      problems.push(problem([name, 'sizes'], `sizes 必须是不超过 ${SIZES_MAX} 个尺码的列表`, 'list_type'))
    }
  } else {
    checkFlags(record, name, CONTENT_FLAGS, problems)
    checkText(record, name, 'topic_keyword', problems)
  }
  if (problems.length > 0) return { problems }
  return { part: { [name]: structuredClone(record) } as PublishSettingsPart }
}
