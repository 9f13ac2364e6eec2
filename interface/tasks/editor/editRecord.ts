// The editor's form as filled from a task, the SKU count and picture defaults, and the edit
// record PUT /tasks/{id} receives. Pure, so the rules can be checked without a screen.
import { cleanPrice } from '@/publish-form/taskBody'
import { normalizeShippingTime, normalizeSizes } from '@/publish-form/sizeRules'
import { taskKindOf, type TaskKind } from '@/publish-form/taskForm'
import { fileKind } from '../board/taskCounts'
import { listOf, textOf } from '../board/fieldReaders'
import type { TaskEditRecord, TaskRecord } from '@/stores/tasks/taskRecord'

/** The editor's fields: the edit record without what is derived when saving. */
export type TaskEditForm = Omit<TaskEditRecord, 'content_image_groups' | 'smart_sort'>

/** Blanks and commas, ASCII or full-width, separate the entries of a list kept as one text. */
export function splitListText(value: unknown): string[] {
  return textOf(value)
    .split(/[\s,，]+/)
    .filter(Boolean)
}

function texts(value: unknown): string[] {
  return listOf(value).map(textOf).filter(Boolean)
}

export function isVideoPath(path: string): boolean {
  return fileKind(path) === 'video'
}

export function padList(list: readonly string[], length: number, fill = ''): string[] {
  return list.length >= length ? list.slice() : [...list, ...Array<string>(length - list.length).fill(fill)]
}

/** A non-empty code ends in exactly the one "#" the task record expects. */
export function withCodeMark(code: string): string {
  const bare = code.trim().replace(/#+$/, '')
  return bare ? `${bare}#` : ''
}

/** The SKU count: at least one card for goods, none for content. */
export function skuCountOf(
  kind: TaskKind,
  lists: Pick<TaskEditForm, 'colors' | 'price' | 'merchant_code' | 'sku_images'>,
  previewCount = 0,
): number {
  if (kind !== 'publish-item') return 0
  return Math.max(1, lists.colors.length, lists.price.length, lists.merchant_code.length, lists.sku_images.length, previewCount)
}

/**
 * One picture per SKU: the task's own SKU pictures, else its material pictures in order, the first
 * one for the rest. Goods only; a content task keeps what it has.
 */
export function initialSkuImages(task: TaskRecord, lists: Pick<TaskEditForm, 'colors' | 'price' | 'merchant_code'>): string[] {
  const own = texts(task.sku_images)
  if (taskKindOf(task.type) !== 'publish-item') return own
  const pictures = texts(task.input_paths).filter((path) => !isVideoPath(path))
  const count = Math.max(1, lists.colors.length, lists.price.length, lists.merchant_code.length, own.length)
  return Array.from({ length: count }, (_, i) => own[i] ?? pictures[i] ?? pictures[0] ?? '')
}

export function editFormOf(task: TaskRecord, isAdmin: boolean): TaskEditForm {
  const kind = taskKindOf(task.type)
  const colors = listOf(task.colors).map((color) => (typeof color === 'string' ? color : textOf(color)))
  const price = splitListText(task.price).map(cleanPrice).filter(Boolean)
  const codes = splitListText(task.merchant_code).map(withCodeMark).filter(Boolean)
  const ownPictures = texts(task.sku_images)
  const codeCount = kind === 'publish-item' ? Math.max(1, colors.length, price.length, codes.length, ownPictures.length) : codes.length
  const itemIds = listOf(task.item_ids).map(textOf).filter(Boolean)
  const form: TaskEditForm = {
    title: textOf(task.title),
    platform: textOf(task.platform) || 'qn',
    account: textOf(task.account),
    url: typeof task.url === 'string' ? task.url : '',
    price,
    shipping_time: normalizeShippingTime(task.shipping_time ?? '15'),
    colors,
    merchant_code: padList(codes, codeCount, codes[0] ?? ''),
    size: normalizeSizes(texts(task.size)),
    content_type: textOf(task.content_type) || '种草',
    item_ids: itemIds.length > 0 ? itemIds : [textOf(task.item_id)].filter(Boolean),
    headed: isAdmin && task.headed === true,
    input_paths: texts(task.input_paths),
    sku_images: [],
  }
  form.sku_images = initialSkuImages(task, form)
  return form
}

/** Picture groups of a content task are rebuilt from its pictures by the sizes they had. */
export function pictureGroupSizesOf(task: TaskRecord): number[] | null {
  if (taskKindOf(task.type) !== 'publish-content' || !Array.isArray(task.content_image_groups) || task.content_image_groups.length === 0)
    return null
  return task.content_image_groups.map((group) => texts(group).length)
}

/**
 * The pictures among the paths cut in order into groups of the given sizes; what is left after
 * the last size joins the last group. Without a usable size, one group holds them all.
 */
export function rebuildPictureGroups(paths: readonly string[], sizes: readonly number[]): string[][] {
  const pictures = paths.filter((path) => !isVideoPath(path))
  if (pictures.length === 0) return []
  const usable = sizes.filter((size) => Number.isInteger(size) && size > 0)
  if (usable.length === 0) return [pictures]
  const groups: string[][] = []
  let next = 0
  for (const size of usable) {
    if (next >= pictures.length) break
    groups.push(pictures.slice(next, next + size))
    next += size
  }
  if (next < pictures.length) groups[groups.length - 1].push(...pictures.slice(next))
  return groups
}

export interface EditContext {
  kind: TaskKind
  isAdmin: boolean
  /** The SKU count of the editor (it counts the SKU picture previews too). */
  skuCount: number
  /** Sizes of the task's picture groups, when they are to be kept. */
  pictureGroupSizes: readonly number[] | null
  /** The materials were put in order by hand, so the worker must not sort them. */
  reorderedByHand: boolean
}

export function buildEditRecord(form: TaskEditForm, context: EditContext): TaskEditRecord {
  const goods = context.kind === 'publish-item'
  const n = context.skuCount
  const record: TaskEditRecord = {
    title: form.title,
    platform: form.platform,
    account: form.account,
    url: form.url,
    price: goods ? padList(form.price, n).map(cleanPrice) : form.price.map(cleanPrice).filter(Boolean),
    shipping_time: normalizeShippingTime(form.shipping_time),
    colors: goods ? padList(form.colors, n) : form.colors.slice(),
    merchant_code: (goods ? padList(form.merchant_code, n) : form.merchant_code).map(withCodeMark),
    sku_images: goods ? padList(form.sku_images, n) : form.sku_images.slice(),
    size: normalizeSizes(form.size),
    content_type: form.content_type,
    item_ids: form.item_ids.slice(),
    input_paths: form.input_paths.slice(),
    headed: context.isAdmin ? form.headed : false,
  }
  if (context.pictureGroupSizes) record.content_image_groups = rebuildPictureGroups(form.input_paths, context.pictureGroupSizes)
  if (context.reorderedByHand) record.smart_sort = false
  return record
}
