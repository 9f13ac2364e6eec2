// The editor's SKU cards over the form's lists. Each card has an identity that survives removal
// and reordering; a picture upload belongs to its card, not to the index it had when it started.
import { computed, ref, shallowRef, watch } from 'vue'
import { signPreviewLinks, uploadFiles } from '@/core/files'
import { NOT_A_PICTURE, isPicture } from '@/materials/clipboardFiles'
import { moveListItem } from '@/materials/materialEntries'
import { addCard, emptyMarks, indexAfterMove, moveCardLists, removeCardLists } from '@/publish-form/skuRules'
import { cleanPrice } from '@/publish-form/taskBody'
import type { TaskKind } from '@/publish-form/taskForm'
import type { SkuSlot } from '@/publish-form/useSkuCards'
import { padList, skuCountOf, type TaskEditForm } from './editRecord'
import { fileNameOf, filesForm } from './useEditorMaterials'

export interface SkuPreview {
  name: string
  path: string
  url: string
}

export const SKU_UPLOAD_FAILED = 'SKU 图片上传失败，请重试'
export const SKU_PREVIEW_FAILED = 'SKU 图片预览加载失败'

function padPreviews(list: readonly (SkuPreview | null)[], length: number): (SkuPreview | null)[] {
  return Array.from({ length: Math.max(length, list.length) }, (_, i) => list[i] ?? null)
}

function messageOr(error: unknown, fallback: string): string {
  return error instanceof Error && error.message ? error.message : fallback
}

export function useEditorSkus(form: TaskEditForm, kind: () => TaskKind, editable: () => boolean) {
  const previews = shallowRef<(SkuPreview | null)[]>([])
  const ids = ref<string[]>([])
  /** Identities of the cards whose picture is uploading; one entry per upload. */
  const uploading = ref<string[]>([])
  const error = ref('')
  const dragIndex = ref<number | null>(null)
  const pasteIndex = ref<number | null>(null)
  let previewGeneration = 0
  let uploadGeneration = 0
  let idCounter = 0
  const newId = () => `sku-card-${++idCounter}`

  const count = computed(() => skuCountOf(kind(), form, previews.value.length))
  // Cards appear by more than `add` (a longer colour list, say); each gets its identity here.
  function identifyCards(): void {
    const missing = count.value - ids.value.length
    if (missing > 0) ids.value = [...ids.value, ...Array.from({ length: missing }, newId)]
  }
  watch(count, identifyCards, { immediate: true, flush: 'sync' })

  const slots = computed<SkuSlot[]>(() =>
    Array.from({ length: count.value }, (_, index) => {
      const id = ids.value[index] ?? `sku-card-pending-${index}`
      const preview = previews.value[index] ?? null
      return {
        id,
        index,
        label: (form.colors[index] ?? '').trim() || `SKU ${index + 1}`,
        file: preview ? { name: preview.name, url: preview.url } : null,
        uploading: uploading.value.includes(id),
      }
    }),
  )

  /** Previews of the pictures the form was opened with (the task's own, else its materials). */
  async function load(): Promise<void> {
    const generation = ++previewGeneration
    previews.value = []
    identifyCards()
    if (kind() !== 'publish-item') return
    const pictures = form.sku_images.slice()
    const distinct = [...new Set(pictures.filter(Boolean))]
    try {
      const links = await signPreviewLinks(distinct)
      if (generation !== previewGeneration) return
      previews.value = pictures.map((path) => (path ? { name: fileNameOf(path), path, url: links.get(path) ?? '' } : null))
    } catch (caught) {
      if (generation === previewGeneration) error.value = messageOr(caught, SKU_PREVIEW_FAILED)
    }
  }

  function setColors(list: string[]): void {
    form.colors = padList(list, count.value)
  }

  function setPrices(list: string[]): void {
    form.price = padList(list.map(cleanPrice), count.value)
  }

  function setCodes(list: string[]): void {
    form.merchant_code = padList(list, count.value)
  }

  function add(): void {
    if (!editable()) return
    const n = count.value
    ids.value = [...ids.value.slice(0, n), newId()]
    form.sku_images = [...padList(form.sku_images, n), '']
    previews.value = [...padPreviews(previews.value, n).slice(0, n), null]
    pasteIndex.value = addCard(form, emptyMarks(), n)
  }

  function remove(index: number): void {
    const n = count.value
    if (!editable() || n <= 1 || index < 0 || index >= n) return
    removeCardLists(form, emptyMarks(), index)
    const without = <T>(list: readonly T[]) => list.filter((_, i) => i !== index)
    form.sku_images = without(form.sku_images)
    previews.value = without(previews.value)
    ids.value = without(ids.value)
    dragIndex.value = null
    if (pasteIndex.value !== null && pasteIndex.value >= index) pasteIndex.value = pasteIndex.value === index ? null : pasteIndex.value - 1
  }

  function move(from: number, to: number): void {
    const n = count.value
    if (!editable() || from === to || from < 0 || to < 0 || from >= n || to >= n) return
    moveCardLists(form, emptyMarks(), from, to, n)
    form.sku_images = moveListItem(padList(form.sku_images, n), from, to)
    previews.value = moveListItem(padPreviews(previews.value, n), from, to)
    ids.value = moveListItem(ids.value.slice(0, n), from, to)
    dragIndex.value = null
    if (pasteIndex.value !== null) pasteIndex.value = indexAfterMove(pasteIndex.value, from, to)
  }

  async function setPicture(index: number, files: readonly File[]): Promise<void> {
    const file = files[0]
    const card = ids.value[index]
    if (!file || !card || !editable()) return
    if (!isPicture(file)) {
      error.value = NOT_A_PICTURE
      return
    }
    const generation = uploadGeneration
    uploading.value = [...uploading.value, card]
    error.value = ''
    try {
      const answer = await uploadFiles(filesForm([file]))
      const path = answer?.files?.[0]?.path
      if (typeof path !== 'string' || !path) throw new Error(SKU_UPLOAD_FAILED)
      const links = await signPreviewLinks([path])
      // The card may have moved meanwhile, or gone.
      const at = ids.value.indexOf(card)
      if (generation !== uploadGeneration || at < 0) return
      const images = padList(form.sku_images, at + 1)
      images[at] = path
      form.sku_images = images
      const shown = padPreviews(previews.value, at + 1)
      shown[at] = { name: fileNameOf(path), path, url: links.get(path) ?? '' }
      previews.value = shown
    } catch (caught) {
      if (generation === uploadGeneration) error.value = messageOr(caught, SKU_UPLOAD_FAILED)
    } finally {
      if (generation === uploadGeneration) {
        const mark = uploading.value.indexOf(card)
        if (mark >= 0) uploading.value = uploading.value.filter((_, i) => i !== mark)
      }
    }
  }

  function removePicture(index: number): void {
    if (!editable() || index < 0 || index >= count.value) return
    const images = padList(form.sku_images, index + 1)
    images[index] = ''
    form.sku_images = images
    previews.value = padPreviews(previews.value, index + 1).map((preview, i) => (i === index ? null : preview))
    error.value = ''
  }

  function reset(): void {
    previewGeneration += 1
    uploadGeneration += 1
    previews.value = []
    ids.value = []
    uploading.value = []
    error.value = ''
    dragIndex.value = null
    pasteIndex.value = null
  }

  return {
    slots,
    count,
    previews,
    uploading,
    error,
    dragIndex,
    pasteIndex,
    load,
    setColors,
    setPrices,
    setCodes,
    add,
    remove,
    move,
    setPicture,
    removePicture,
    reset,
  }
}
