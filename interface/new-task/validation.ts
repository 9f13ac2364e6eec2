// Step validity and the submission's validation messages, in the order they are listed.
import { ONE_SIZE } from '@/publish-form/sizeRules'
import { priceGapMessage } from '@/publish-form/skuRules'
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

export function validationMessages(form: NewTaskForm, facts: FlowFacts): string[] {
  const messages: string[] = []
  const source = form.material_source
  if (source === 'short-video' && !form.material_url.trim()) messages.push('请填写素材链接。')
  if (source === 'local-file' && facts.localCount === 0) messages.push('请至少添加一个本地素材文件。')
  if (source === 'ai-image') {
    if (!facts.hasProduct) messages.push('请添加 AI 生图的商品参考图。')
    if (form.ai_image_template_ids.length === 0) messages.push('请至少选择一个 AI 生图模板。')
  }
  if (!form.platform) messages.push('请选择发布平台。')
  if (form.account.length === 0) messages.push('请至少选择一个发布账号。')
  if (facts.kind === 'publish-content') {
    if (form.item_ids.length === 0) messages.push('发布内容时请至少填写一个商品 ID。')
    if (form.content_type.length === 0) messages.push('请至少选择一种发布内容类型。')
    return messages
  }
  if (!form.title.trim()) messages.push('请填写商品标题。')
  if (sizesMissing(form)) messages.push('请至少选择两个商品尺码，或开启均码。')
  const badPrice = form.price.some((price) => {
    const trimmed = price.trim()
    return trimmed !== '' && (!PRICE.test(trimmed) || !(Number(trimmed) > 0))
  })
  if (badPrice) messages.push('价格仅支持大于 0 的数字，最多保留两位小数。')
  const gap = priceGapMessage(form.colors, form.price)
  if (gap) messages.push(gap)
  const shipping = form.shipping_time.trim()
  if (shipping) {
    const number = Number(shipping)
    if (!(number === 24 || number === 48 || (number >= 3 && number <= 15))) messages.push('发货时间仅支持 24/48 小时或 3-15 天。')
  }
  return messages
}
