// Reading the bodies of POST /tasks and PUT /tasks/{id}: a list of validation entries
// (answered as 422 `detail`) or the fields to store.

export interface ValidationEntry {
  type: string
  loc: Array<string | number>
  msg: string
}

export const PLATFORMS = ['qn', 'dy', 'pdd'] as const
const CONTENT_TYPES = ['种草', '搜推']

type Body = Record<string, unknown>

class Checker {
  readonly problems: ValidationEntry[] = []

  constructor(readonly body: Body) {}

  fail(field: string | number, msg: string, type = 'value_error'): void {
    this.problems.push({ type, loc: ['body', field], msg })
  }

  text(field: string, fallback = ''): string {
    const value = this.body[field]
    if (value === undefined || value === null) return fallback
    if (typeof value === 'number') return String(value)
    if (typeof value !== 'string') {
      this.fail(field, `${field} 必须是文本`, 'string_type')
      return fallback
    }
    return value
  }

  texts(field: string): string[] {
    const value = this.body[field]
    if (value === undefined || value === null) return []
    if (!Array.isArray(value) || value.some((entry) => typeof entry !== 'string' && typeof entry !== 'number')) {
      this.fail(field, `${field} 必须是文本列表`, 'list_type')
      return []
    }
    return value.map(String)
  }

  flag(field: string, fallback = false): boolean {
    const value = this.body[field]
    if (value === undefined || value === null) return fallback
    if (typeof value !== 'boolean') {
      this.fail(field, `${field} 必须是布尔值`, 'bool_type')
      return fallback
    }
    return value
  }

  groups(field: string): string[][] | undefined {
    const value = this.body[field]
    if (value === undefined || value === null) return undefined
    if (!Array.isArray(value) || !value.every((group) => Array.isArray(group) && group.every((path) => typeof path === 'string'))) {
      this.fail(field, `${field} 必须是路径分组列表`, 'list_type')
      return undefined
    }
    return value as string[][]
  }
}

function isObject(value: unknown): value is Body {
  return typeof value === 'object' && value !== null && !Array.isArray(value)
}

function shippingTimeProblem(value: string): string | null {
  if (!value) return null
  const hours = Number(value)
  if (!/^\d+$/.test(value) || !(hours === 24 || hours === 48 || (hours >= 3 && hours <= 15))) {
    return '发货时间仅支持 24/48 小时或 3-15 天'
  }
  return null
}

export interface AccountTarget {
  platform: string
  account: string
}

/** What one POST /tasks asks for: the shared fields and one target per named account. */
export interface NewTaskPlan {
  type: 'publish-item' | 'publish-content'
  title: string
  aiGenerateTitle: boolean
  headed: boolean
  targets: AccountTarget[]
  prices: string[]
  priceDecrement: number | null
  fields: Record<string, unknown>
}

export function readNewTaskBody(raw: unknown): { plan: NewTaskPlan } | { problems: ValidationEntry[] } {
  if (!isObject(raw)) return { problems: [{ type: 'model_type', loc: ['body'], msg: '请求内容必须是 JSON 对象' }] }
  const check = new Checker(raw)

  const type = raw.task_type
  if (type !== 'publish-item' && type !== 'publish-content') {
    check.fail('task_type', 'task_type 必须是 publish-item 或 publish-content', type === undefined ? 'missing' : 'literal_error')
  }
  const platform = check.text('platform')
  if (platform !== 'all' && !(PLATFORMS as readonly string[]).includes(platform)) {
    check.fail('platform', '发布平台无效')
  }

  const targets: AccountTarget[] = []
  const accountKeys = check.texts('account')
  if (accountKeys.length === 0) check.fail('account', '请至少选择一个发布账号。', raw.account === undefined ? 'missing' : 'value_error')
  for (const [index, key] of accountKeys.entries()) {
    const separator = key.indexOf(':')
    const keyPlatform = separator > 0 ? key.slice(0, separator) : ''
    const account = separator > 0 ? key.slice(separator + 1).trim() : ''
    if (!(PLATFORMS as readonly string[]).includes(keyPlatform) || !account) {
      check.problems.push({ type: 'value_error', loc: ['body', 'account', index], msg: `账号 ${key} 不是“平台:账号”的形式` })
    } else if (platform !== 'all' && keyPlatform !== platform) {
      check.problems.push({ type: 'value_error', loc: ['body', 'account', index], msg: `账号 ${key} 不属于所选平台` })
    } else if (!targets.some((target) => target.platform === keyPlatform && target.account === account)) {
      targets.push({ platform: keyPlatform, account })
    }
  }

  const title = check.text('title').trim()
  const materialUrl = check.text('material_url')
  const sourcePaths = check.texts('source_paths')
  const productPath = check.text('ai_image_product_path')
  const browserMode = check.text('browser_mode', 'headless')
  if (browserMode !== 'headless' && browserMode !== 'headed') check.fail('browser_mode', 'browser_mode 必须是 headless 或 headed')
  const price = check.text('price')
  const shippingTime = check.text('shipping_time')
  const contentType = check.text('content_type')
  const itemIds = check.texts('item_ids')
  const sizes = check.texts('sizes')

  if (!materialUrl.trim() && sourcePaths.length === 0 && !productPath.trim()) {
    check.fail('source_paths', '请提供素材：本地文件、素材链接或 AI 参考图')
  }
  if (type === 'publish-item') {
    if (!title) check.fail('title', '请填写商品标题。')
    const prices = price.split(/\s+/).filter(Boolean)
    if (prices.some((entry) => !/^\d+(?:\.\d{1,2})?$/.test(entry) || Number(entry) <= 0)) {
      check.fail('price', '价格仅支持大于 0 的数字，最多保留两位小数。')
    }
    const shippingProblem = shippingTimeProblem(shippingTime)
    if (shippingProblem) check.fail('shipping_time', shippingProblem)
  }
  if (type === 'publish-content') {
    if (!CONTENT_TYPES.includes(contentType)) check.fail('content_type', '内容类型必须是“种草”或“搜推”')
    if (itemIds.length === 0) check.fail('item_ids', '发布内容时请至少填写一个商品 ID。')
    if (itemIds.length > 6) check.fail('item_ids', '最多关联 6 个商品 ID')
    if (itemIds.some((id) => !/^\d+$/.test(id))) check.fail('item_ids', '商品 ID 只能包含数字')
  }

  const decrementEnabled = check.flag('multi_account_price_decrement_enabled')
  const decrementAmount = Number(check.text('multi_account_price_decrement_amount', '2'))
  const aiGenerateTitle = check.flag('ai_generate_title', type === 'publish-content')
  const fields: Record<string, unknown> = {
    url: materialUrl,
    shipping_time: shippingTime,
    colors: check.texts('colors'),
    merchant_code: check.texts('merchant_code').join(' '),
    size: sizes,
    sku_images: check.texts('sku_images'),
    content_type: type === 'publish-content' ? contentType : '',
    item_ids: itemIds,
    input_paths: productPath.trim() ? [productPath, ...sourcePaths] : sourcePaths,
    ai_image_template_ids: check.texts('ai_image_template_ids'),
    ai_image_prompt: check.text('ai_image_prompt'),
    notes: check.text('notes'),
    vertical_image: check.text('vertical_image'),
    crop_priority: check.text('crop_priority'),
    watermark: check.text('watermark'),
    flip: check.flag('flip'),
    transparent_bg: check.flag('transparent_bg'),
    slideshow: check.flag('slideshow'),
    smart_sort: check.flag('smart_sort'),
  }
  const groups = check.groups('content_image_groups')
  if (groups) fields.content_image_groups = groups

  if (check.problems.length > 0) return { problems: check.problems }
  return {
    plan: {
      type: type as NewTaskPlan['type'],
      title,
      aiGenerateTitle,
      headed: browserMode === 'headed',
      targets,
      prices: price.split(/\s+/).filter(Boolean),
      priceDecrement: decrementEnabled && Number.isFinite(decrementAmount) && decrementAmount > 0 ? decrementAmount : null,
      fields,
    },
  }
}

/** Prices for the n-th account of a multi-account task: each lowered by n times the step, never below 0.01. */
export function pricesForAccount(plan: NewTaskPlan, index: number): string {
  if (plan.priceDecrement === null || index === 0) return plan.prices.join(' ')
  return plan.prices
    .map((price) => {
      const lowered = Math.max(0.01, Number(price) - plan.priceDecrement! * index)
      return String(Math.round(lowered * 100) / 100)
    })
    .join(' ')
}

/** The changes a PUT /tasks/{id} body makes to a stored task. */
export function readTaskEditBody(raw: unknown): { changes: Record<string, unknown> } | { problems: ValidationEntry[] } {
  if (!isObject(raw)) return { problems: [{ type: 'model_type', loc: ['body'], msg: '请求内容必须是 JSON 对象' }] }
  const check = new Checker(raw)
  const changes: Record<string, unknown> = {}
  for (const field of ['title', 'url', 'content_type', 'account'] as const) {
    if (field in raw) changes[field] = check.text(field)
  }
  if ('platform' in raw) {
    const platform = check.text('platform')
    if (!(PLATFORMS as readonly string[]).includes(platform)) check.fail('platform', '发布平台无效')
    changes.platform = platform
  }
  if ('shipping_time' in raw) {
    const shippingTime = check.text('shipping_time')
    const problem = shippingTimeProblem(shippingTime)
    if (problem) check.fail('shipping_time', problem)
    changes.shipping_time = shippingTime
  }
  if ('price' in raw) {
    changes.price = Array.isArray(raw.price)
      ? check
          .texts('price')
          .filter((price) => price.trim())
          .join(' ')
      : check.text('price')
  }
  if ('merchant_code' in raw) {
    changes.merchant_code = Array.isArray(raw.merchant_code)
      ? check
          .texts('merchant_code')
          .filter((code) => code.trim())
          .join(' ')
      : check.text('merchant_code')
  }
  for (const field of ['colors', 'sku_images', 'size', 'item_ids', 'input_paths'] as const) {
    if (field in raw) changes[field] = check.texts(field)
  }
  if ('headed' in raw) changes.headed = check.flag('headed')
  if ('smart_sort' in raw) changes.smart_sort = check.flag('smart_sort')
  if ('content_image_groups' in raw) changes.content_image_groups = check.groups('content_image_groups') ?? []
  if (typeof changes.account === 'string' && !changes.account.trim()) check.fail('account', '请选择发布账号')
  if (check.problems.length > 0) return { problems: check.problems }
  return { changes }
}
