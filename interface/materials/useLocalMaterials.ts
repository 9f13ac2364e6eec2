// The flow's local materials: entries in order, their tiles, preview links and upload state.
import { computed, ref, shallowRef, triggerRef } from 'vue'
import { uploadFilesWatched } from '@/core/files'
import { uploadBatch, type UploadProgress } from './batchUpload'
import { localPreviewLink, releaseLocalPreviewLink } from './thumbnails'
import {
  displayItemsOf,
  entryIdSource,
  makeEntries,
  reorderEntries,
  sourcePathsText,
  type FileWithFolder,
  type LocalMaterialEntry,
  type MaterialDisplayItem,
} from './materialEntries'

export const LOCAL_MISSING_FILE = '本地素材缺少文件内容，请重新选择后再提交'

export function releasePreview(entry: LocalMaterialEntry | null | undefined): void {
  if (entry?.url && !entry.sourcePreview && entry.url.startsWith('blob:')) releaseLocalPreviewLink(entry.url)
}

export function useLocalMaterials(onPathsChanged: (text: string) => void, onReordered: () => void) {
  const nextId = entryIdSource()
  const entries = shallowRef<LocalMaterialEntry[]>([])
  const displayItems = computed<MaterialDisplayItem[]>(() => displayItemsOf(entries.value))
  const uploadError = ref('')
  const uploadingCount = ref(0)
  const progress = ref<UploadProgress | null>(null)
  const dragActive = ref(false)

  function changed(list: LocalMaterialEntry[]): void {
    entries.value = list
    onPathsChanged(sourcePathsText(list))
  }

  function append(files: readonly FileWithFolder[]): void {
    const added = makeEntries(files, nextId, localPreviewLink)
    if (added.length === 0) return
    uploadError.value = ''
    changed([...entries.value, ...added])
  }

  function remove(item: MaterialDisplayItem): void {
    const gone = new Set(item.type === 'folder' ? item.folderFiles : [item.rawFile])
    gone.forEach(releasePreview)
    changed(entries.value.filter((entry) => !gone.has(entry)))
  }

  function reorder(from: number, to: number): void {
    const moved = reorderEntries(entries.value, from, to)
    if (!moved) return
    changed(moved)
    onReordered()
  }

  function clear(): void {
    entries.value.forEach(releasePreview)
    uploadError.value = ''
    changed([])
  }

  /** Uploads what has no server path; throws after putting the message on the status line. */
  async function upload(signal: AbortSignal): Promise<void> {
    const pending = entries.value.filter((entry) => !entry.path).length
    if (pending === 0) return
    uploadError.value = ''
    uploadingCount.value = pending
    try {
      await uploadBatch(entries.value, (form, watch) => uploadFilesWatched(form, watch), LOCAL_MISSING_FILE, {
        signal,
        onProgress: (state) => (progress.value = state),
      })
    } catch (error) {
      uploadError.value = error instanceof Error && error.message ? error.message : '素材上传失败，请重试'
      throw error
    } finally {
      uploadingCount.value = 0
      progress.value = null
      // Paths and names were written into the entries themselves.
      triggerRef(entries)
      onPathsChanged(sourcePathsText(entries.value))
    }
  }

  return { entries, displayItems, uploadError, uploadingCount, progress, dragActive, append, remove, reorder, clear, upload }
}
