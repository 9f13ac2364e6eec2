// The flow's SKU cards: pictures, ids and upload state beside the form's three lists, with the
// rules of skuRules.ts. Cards without a picture take copies of the material pictures.
import { computed, reactive, ref, shallowRef, watch, type WatchSource } from 'vue'
import { uploadFilesWatched } from '@/core/files'
import { uploadBatch } from '@/materials/batchUpload'
import { NOT_A_PICTURE, isPicture } from '@/materials/clipboardFiles'
import type { LocalMaterialEntry } from '@/materials/materialEntries'
import type { NewTaskForm } from './taskForm'
import {
  addCard,
  applyCodeChange,
  applyPriceChange,
  autoFill,
  cardCountOf,
  cardLabel,
  cutToCount,
  emptyMarks,
  indexAfterMove,
  indexAfterRemove,
  moveCardLists,
  removeCardLists,
  takeOverPrice,
} from './skuRules'
import { moveListItem } from '@/materials/materialEntries'
import { releasePreview } from '@/materials/useLocalMaterials'

export const SKU_MISSING_FILE = 'SKU 图片缺少文件内容，请重新选择后再提交'

export interface SkuSlot {
  id: string
  index: number
  label: string
  /** The picture: `name` and a preview `url` (a local link or a signed server link). */
  file: { name: string; url: string } | null
  uploading: boolean
}

export interface SkuCardSources {
  form: NewTaskForm
  premium: () => boolean
  /** Pictures offered to empty cards, in order (copies carry `sourcePreview`). */
  candidates: () => LocalMaterialEntry[]
  /** Changes of these refill empty cards. */
  refillOn: WatchSource[]
}

export function useSkuCards({ form, premium, candidates, refillOn }: SkuCardSources) {
  const pictures = shallowRef<(LocalMaterialEntry | null)[]>([])
  const ids = ref<string[]>([])
  const uploading = ref<number[]>([])
  const error = ref('')
  const dropIndex = ref<number | null>(null)
  const pasteIndex = ref<number | null>(null)
  // Reactive: the marks decide which copied entries hold a card.
  const marks = reactive(emptyMarks())
  let idCounter = 0
  let pictureCounter = 0

  /** Up to the last picture the operator chose; copies from the materials hold no card. */
  const ownPictureReach = computed(() => {
    for (let i = pictures.value.length - 1; i >= 0; i -= 1) {
      const picture = pictures.value[i]
      if (picture && !picture.sourcePreview) return i + 1
    }
    return 0
  })
  const count = computed(() => cardCountOf(form, ownPictureReach.value, premium(), marks))
  const slots = computed<SkuSlot[]>(() =>
    Array.from({ length: count.value }, (_, index) => {
      const picture = pictures.value[index] ?? null
      return {
        id: ids.value[index] ?? `sku-variant-pending-${index}`,
        index,
        label: cardLabel(form.colors, index, premium()),
        file: picture ? { name: picture.name, url: picture.url } : null,
        uploading: uploading.value.includes(index),
      }
    }),
  )

  function setPictures(list: (LocalMaterialEntry | null)[]): void {
    pictures.value = list
  }

  function discard(index: number): void {
    releasePreview(pictures.value[index])
  }

  watch(
    count,
    (next, previous) => {
      ids.value = Array.from({ length: next }, (_, i) => ids.value[i] ?? `sku-variant-${++idCounter}`)
      if (previous !== undefined && next < previous) {
        for (let i = next; i < pictures.value.length; i += 1) discard(i)
        if (pictures.value.length > next) setPictures(pictures.value.slice(0, next))
        uploading.value = uploading.value.filter((i) => i < next)
        cutToCount(form, marks, next)
        if (pasteIndex.value !== null && pasteIndex.value >= next) pasteIndex.value = next > 0 ? next - 1 : null
      }
      autoFill(form, marks, next)
    },
    { immediate: true },
  )

  /** Drops copies whose material is gone, then fills empty cards from the materials. */
  function fillFromMaterials(): void {
    const offered = candidates()
    const liveUrls = new Set(offered.map((entry) => entry.url))
    let list = pictures.value.map((picture) => (picture?.sourcePreview && !liveUrls.has(picture.url) ? null : picture))
    if (offered.length > 0) {
      list = Array.from({ length: count.value }, (_, i) => list[i] ?? { ...(offered[i] ?? offered[0]) })
    }
    // Keep the picture list no longer than needed; trailing empty slots add nothing.
    while (list.length > 0 && list[list.length - 1] === null) list.pop()
    const same = list.length === pictures.value.length && list.every((picture, i) => picture === pictures.value[i])
    if (!same) setPictures(list)
  }
  watch([...refillOn, count], fillFromMaterials, { immediate: true })

  function setPrices(next: string[]): void {
    applyPriceChange(form, marks, next)
    autoFill(form, marks, count.value)
  }

  function setCodes(next: string[]): void {
    applyCodeChange(form, marks, next)
    autoFill(form, marks, count.value)
  }

  function editPrice(index: number): void {
    takeOverPrice(marks, index)
  }

  function add(): void {
    const index = addCard(form, marks, count.value)
    pasteIndex.value = index
  }

  function remove(index: number): void {
    if (count.value <= 1 || index < 0 || index >= count.value) return
    discard(index)
    removeCardLists(form, marks, index)
    setPictures(pictures.value.filter((_, i) => i !== index))
    ids.value = ids.value.filter((_, i) => i !== index)
    uploading.value = uploading.value.flatMap((i) => {
      const moved = indexAfterRemove(i, index)
      return moved === null ? [] : [moved]
    })
    error.value = ''
    dropIndex.value = null
    if (pasteIndex.value !== null && pasteIndex.value > index) pasteIndex.value -= 1
    if (pasteIndex.value !== null) pasteIndex.value = Math.min(pasteIndex.value, count.value - 1)
  }

  function move(from: number, to: number): void {
    const n = count.value
    if (from === to || from < 0 || to < 0 || from >= n || to >= n) return
    moveCardLists(form, marks, from, to, n)
    const padded = Array.from({ length: n }, (_, i) => pictures.value[i] ?? null)
    setPictures(moveListItem(padded, from, to))
    ids.value = moveListItem(ids.value, from, to)
    uploading.value = uploading.value.map((i) => indexAfterMove(i, from, to))
    if (pasteIndex.value !== null) pasteIndex.value = indexAfterMove(pasteIndex.value, from, to)
    dropIndex.value = null
  }

  function setPicture(index: number, files: readonly File[]): void {
    const file = files[0]
    if (!file) return
    if (!isPicture(file)) {
      error.value = NOT_A_PICTURE
      return
    }
    error.value = ''
    discard(index)
    const list = Array.from({ length: Math.max(pictures.value.length, index + 1) }, (_, i) => pictures.value[i] ?? null)
    list[index] = {
      id: `sku-picture-${++pictureCounter}`,
      name: file.name,
      path: '',
      file,
      url: URL.createObjectURL(file),
      video: false,
      folderName: null,
    }
    setPictures(list)
  }

  function removePicture(index: number): void {
    discard(index)
    setPictures(pictures.value.map((picture, i) => (i === index ? null : picture)))
    uploading.value = uploading.value.filter((i) => i !== index)
    error.value = ''
  }

  /** Uploads every card picture without a server path, copies of materials included. */
  async function upload(signal: AbortSignal): Promise<void> {
    const waiting = pictures.value.flatMap((picture, index) => (picture && !picture.path ? [index] : []))
    if (waiting.length === 0) return
    error.value = ''
    uploading.value = waiting
    try {
      const entries = waiting.map((index) => pictures.value[index] as LocalMaterialEntry)
      await uploadBatch(entries, (form, watch) => uploadFilesWatched(form, watch), SKU_MISSING_FILE, { signal })
    } catch (caught) {
      error.value = caught instanceof Error && caught.message ? caught.message : 'SKU 图片上传失败，请重试'
      throw caught
    } finally {
      uploading.value = []
      setPictures([...pictures.value])
    }
  }

  /** One server path (or empty text) per card. */
  function imagePaths(): string[] {
    return Array.from({ length: count.value }, (_, i) => pictures.value[i]?.path ?? '')
  }

  function reset(): void {
    pictures.value.forEach((_, i) => discard(i))
    setPictures([])
    uploading.value = []
    error.value = ''
    dropIndex.value = null
    pasteIndex.value = null
    marks.autoPrices.clear()
    marks.autoCodes.clear()
    marks.manualPrices.clear()
  }

  return {
    pictures,
    slots,
    count,
    uploading,
    error,
    dropIndex,
    pasteIndex,
    setPrices,
    setCodes,
    editPrice,
    add,
    remove,
    move,
    setPicture,
    removePicture,
    upload,
    imagePaths,
    reset,
    fillFromMaterials,
  }
}
