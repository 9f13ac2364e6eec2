// The body of POST /tasks for one task of a submission, and how a submission fans out into tasks.
import type { NewTaskRequest } from '@/stores/tasks/taskRecord'
import { capPictures, contentImageGroupsOf, type LocalMaterialEntry } from '@/materials/materialEntries'
import { normalizeSizes } from './sizeRules'
import { cropDefault, type NewTaskForm, type TaskKind } from './taskForm'

export const PDD_PICTURE_LIMIT = 9
const CODE_ALPHABET = '23456789ABCDEFGHJKLMNPQRSTUVWXYZ'

/** The price rule: digits and the first point of a text, nothing else. */
export function cleanPrice(price: string): string {
  const kept = price.replace(/[^\d.]/g, '')
  const point = kept.indexOf('.')
  return point < 0 ? kept : kept.slice(0, point + 1) + kept.slice(point + 1).replace(/\./g, '')
}

/** Each price cleaned; empty ones left out; joined by single spaces. */
export function priceText(prices: readonly string[]): string {
  return prices.map(cleanPrice).filter(Boolean).join(' ')
}

/** `YYMMDD-HHMM-XX#` in local time with two characters that cannot be misread. */
export function generatedMerchantCode(now: Date, random: () => number = Math.random): string {
  const two = (n: number) => String(n).padStart(2, '0')
  const pick = () => CODE_ALPHABET[Math.floor(random() * CODE_ALPHABET.length) % CODE_ALPHABET.length]
  const date = `${two(now.getFullYear() % 100)}${two(now.getMonth() + 1)}${two(now.getDate())}`
  return `${date}-${two(now.getHours())}${two(now.getMinutes())}-${pick()}${pick()}#`
}

export function merchantCodes(codes: readonly string[], cardCount: number, generated: string): string[] {
  return Array.from({ length: cardCount }, (_, index) => {
    const code = (codes[index] ?? '').trim() || generated
    return code.endsWith('#') ? code : `${code}#`
  })
}

export interface PlatformPricing {
  multi_account_price_decrement_enabled: boolean
  multi_account_price_decrement_amount: string
}

/** Everything a body needs besides the form, fixed once per submission. */
export interface SubmissionContext {
  kind: TaskKind
  isAdmin: boolean
  /** Recognised links of the link text. */
  links: string[]
  pddCapped: boolean
  productPath: string
  /** One server path (or empty text) per SKU card. */
  skuImagePaths: string[]
  cardCount: number
  pricing: PlatformPricing
}

export interface TaskPart {
  contentType: string
  templateIds: string[]
  group: LocalMaterialEntry[]
}

export function buildTaskBody(form: NewTaskForm, context: SubmissionContext, part: TaskPart, generatedCode: string): NewTaskRequest {
  const goods = context.kind === 'publish-item'
  const source = form.material_source
  const local = source === 'local-file'
  const ai = source === 'ai-image'
  const group = local && goods && context.pddCapped ? capPictures(part.group, PDD_PICTURE_LIMIT) : part.group
  const body: NewTaskRequest = {
    task_type: context.kind,
    platform: form.platform,
    account: [...form.account],
    browser_mode: context.isAdmin ? form.browser_mode : 'headless',
    title: form.title,
    ai_generate_title: goods ? form.ai_generate_title : true,
    material_url: source === 'short-video' ? (context.links.length > 0 ? context.links.join('\n') : form.material_url.trim()) : '',
    source_paths: local ? group.map((entry) => entry.path) : [],
    ai_image_product_path: ai ? context.productPath : '',
    ai_image_template_ids: ai ? [...part.templateIds] : [],
    ai_image_prompt: ai ? form.ai_image_prompt.trim() : '',
    notes: '',
    price: goods ? priceText(form.price) : '',
    multi_account_price_decrement_enabled: goods ? context.pricing.multi_account_price_decrement_enabled : false,
    multi_account_price_decrement_amount: goods ? context.pricing.multi_account_price_decrement_amount : '2',
    shipping_time: goods ? form.shipping_time : '',
    colors: goods ? [...form.colors] : [],
    sku_images: goods && !ai ? [...context.skuImagePaths] : [],
    merchant_code: goods ? merchantCodes(form.merchant_code, context.cardCount, generatedCode) : [],
    sizes: goods ? normalizeSizes(form.sizes) : [],
    content_type: goods ? '' : part.contentType,
    item_ids: goods ? [] : [...form.item_ids],
    vertical_image: '',
    crop_priority: cropDefault(form.crop_priority, source),
    watermark: goods ? form.watermark : '',
    flip: goods ? form.flip : false,
    transparent_bg: goods ? form.transparent_bg : false,
    slideshow: goods ? form.slideshow : false,
    smart_sort: form.smart_sort,
  }
  if (!goods && local) {
    const pictures = contentImageGroupsOf(group)
    if (pictures) body.content_image_groups = pictures
  }
  return body
}

/** Content types × template groups × material groups, in that nesting order. */
export function fanOut(form: NewTaskForm, kind: TaskKind, materialGroups: LocalMaterialEntry[][]): TaskPart[] {
  const contentTypes =
    kind === 'publish-content' ? form.content_type : form.content_type.slice(0, 1).length ? form.content_type.slice(0, 1) : ['']
  const templateGroups = form.material_source === 'ai-image' ? form.ai_image_template_ids.map((id) => [id]) : [form.ai_image_template_ids]
  const groups = form.material_source === 'local-file' ? materialGroups : [[]]
  const parts: TaskPart[] = []
  for (const contentType of contentTypes) {
    for (const templateIds of templateGroups) {
      for (const group of groups) parts.push({ contentType, templateIds, group })
    }
  }
  return parts
}
