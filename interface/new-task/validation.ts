// Step validity and the submission's validation messages, in the order they are listed.
import { ONE_SIZE } from '@/publish-form/sizeRules'
import { priceGapMessage } from '@/publish-form/skuRules'
import { PDD_PICTURE_LIMIT } from '@/publish-form/taskBody'
import type { NewTaskForm, TaskKind } from '@/publish-form/taskForm'

export interface FlowFacts {
  kind: TaskKind
  localCount: number
  localUploading: boolean
  hasProduct: boolean
  skuUploading: boolean
}

export function stepOneValid(form: NewTaskForm, facts: FlowFacts): boolean {
  if (form.material_source === 'short-video') return form.material_url.trim() !== ''
  if (form.material_source === 'local-file') return facts.localCount > 0 && !facts.localUploading
  return facts.hasProduct && form.ai_image_template_ids.length > 0
}

function sizesMissing(form: NewTaskForm): boolean {
  return !form.sizes.includes(ONE_SIZE) && form.sizes.length < 2
}

export function stepTwoValid(form: NewTaskForm, facts: FlowFacts): boolean {
  if (!form.platform || form.account.length === 0) return false
  if (facts.kind === 'publish-content') return form.item_ids.length > 0 && form.content_type.length > 0
  return form.title.trim() !== '' && !sizesMissing(form) && !facts.skuUploading
}

const PRICE = /^\d+(?:\.\d{1,2})?$/

/** The field a validation message is about, so the form can mark it. */
export type FlowField = 'material' | 'platform' | 'account' | 'item_ids' | 'content_type' | 'title' | 'sizes' | 'price' | 'shipping_time'

export interface ValidationProblem {
  field: FlowField
  message: string
}

export function validationProblems(form: NewTaskForm, facts: FlowFacts): ValidationProblem[] {
  const problems: ValidationProblem[] = []
  const add = (field: FlowField, message: string) => problems.push({ field, message })
  const source = form.material_source
  if (source === 'short-video' && !form.material_url.trim()) add('material', '请填写素材链接。')
  if (source === 'local-file' && facts.localCount === 0) add('material', '请至少添加一个本地素材文件。')
  if (source === 'ai-image') {
    if (!facts.hasProduct) add('material', '请添加 AI 生图的商品参考图。')
    if (form.ai_image_template_ids.length === 0) add('material', '请至少选择一个 AI 生图模板。')
  }
  if (!form.platform) add('platform', '请选择发布平台。')
  if (form.account.length === 0) add('account', '请至少选择一个发布账号。')
  if (facts.kind === 'publish-content') {
    if (form.item_ids.length === 0) add('item_ids', '发布内容时请至少填写一个商品 ID。')
    if (form.content_type.length === 0) add('content_type', '请至少选择一种发布内容类型。')
    return problems
  }
  if (!form.title.trim()) add('title', '请填写商品标题。')
  if (sizesMissing(form)) add('sizes', '请至少选择两个商品尺码，或开启均码。')
  const badPrice = form.price.some((price) => {
    const trimmed = price.trim()
    return trimmed !== '' && (!PRICE.test(trimmed) || !(Number(trimmed) > 0))
  })
  if (badPrice) add('price', '价格仅支持大于 0 的数字，最多保留两位小数。')
  const gap = priceGapMessage(form.colors, form.price)
  if (gap) add('price', gap)
  const shipping = form.shipping_time.trim()
  if (shipping) {
    const number = Number(shipping)
    if (!(number === 24 || number === 48 || (number >= 3 && number <= 15))) add('shipping_time', '发货时间仅支持 24/48 小时或 3-15 天。')
  }
  return problems
}

export function validationMessages(form: NewTaskForm, facts: FlowFacts): string[] {
  return validationProblems(form, facts).map((problem) => problem.message)
}

/**
 * Said under the sizes before "提交入队": one goods form goes to every chosen account, so a
 * missing size would fail them all at once.
 */
export function sizesHint(form: NewTaskForm, kind: TaskKind): string {
  if (kind !== 'publish-item' || form.account.length < 2 || !sizesMissing(form)) return ''
  return `已选择 ${form.account.length} 个账号，每个账号的任务都需要尺码：请至少选择两个尺码，或开启均码。`
}

/**
 * The warning of the Pinduoduo picture cap, once the list holds more pictures than it allows.
 * One submission carries every chosen account, so on a mixed choice the other platforms' tasks
 * are capped too: the warning names them, and how to avoid it.
 */
export function pddCapWarning(pictures: number, accountKeys: readonly string[]): string {
  if (pictures <= PDD_PICTURE_LIMIT) return ''
  const warning = `拼多多主图最多 ${PDD_PICTURE_LIMIT} 张，提交时只使用前 ${PDD_PICTURE_LIMIT} 张图片。`
  const others = accountKeys.filter((key) => !key.startsWith('pdd:'))
  const pdd = accountKeys.filter((key) => key.startsWith('pdd:'))
  if (others.length === 0 || pdd.length === 0) return warning
  const names = (keys: string[]) => keys.map((key) => key.slice(key.indexOf(':') + 1)).join('、')
  return `${warning}因为选了拼多多账号（${names(pdd)}），这次提交中 ${names(others)} 的任务也只使用前 ${PDD_PICTURE_LIMIT} 张；要让它们用上全部 ${pictures} 张，请分开提交。`
}
