// The editor's uploaded materials: tiles with signed previews, uploads that start at once and
// run one after another, removal and reordering. Generations drop answers that come too late.
import { ref, shallowRef } from 'vue'
import { signPreviewLinks, uploadFiles } from '@/core/files'
import { moveListItem } from '@/materials/materialEntries'
import { isVideoPath, type TaskEditForm } from './editRecord'

export interface MaterialPreview {
  /** The path plus how often it came before, so repeated paths stay apart. */
  key: string
  name: string
  path: string
  url: string
  video: boolean
}

export const MATERIAL_UPLOAD_FAILED = '素材上传失败，请重试'

export function fileNameOf(path: string): string {
  return path.split(/[/\\]/).pop() ?? path
}

export function materialPreviewsOf(paths: readonly string[], links: ReadonlyMap<string, string>): MaterialPreview[] {
  const seen = new Map<string, number>()
  return paths.map((path) => {
    const earlier = seen.get(path) ?? 0
    seen.set(path, earlier + 1)
    return { key: `${path}#${earlier}`, name: fileNameOf(path), path, url: links.get(path) ?? '', video: isVideoPath(path) }
  })
}

export function filesForm(files: readonly File[]): FormData {
  const body = new FormData()
  for (const file of files) body.append('files', file, file.name)
  return body
}

export function useEditorMaterials(form: TaskEditForm, editable: () => boolean, onReordered: () => void) {
  const previews = shallowRef<MaterialPreview[]>([])
  const loading = ref(false)
  const uploadingCount = ref(0)
  const uploadError = ref('')
  const dragActive = ref(false)
  let previewGeneration = 0
  let uploadGeneration = 0
  let queue: Promise<void> = Promise.resolve()

  async function loadPreviews(): Promise<void> {
    const generation = ++previewGeneration
    const paths = form.input_paths.slice()
    previews.value = []
    loading.value = paths.length > 0
    if (paths.length === 0) return
    let links = new Map<string, string>()
    try {
      links = await signPreviewLinks(paths)
    } catch (error) {
      console.error('加载预览图失败:', error)
    }
    if (generation !== previewGeneration) return
    previews.value = materialPreviewsOf(paths, links)
    loading.value = false
  }

  function add(files: readonly File[]): void {
    const named = files.filter((file) => file.name)
    if (!editable() || named.length === 0) return
    uploadingCount.value += named.length
    uploadError.value = ''
    const generation = uploadGeneration
    queue = queue.then(async () => {
      // Queued before the editor closed or opened another task: forgotten.
      if (generation !== uploadGeneration) return
      try {
        const answer = await uploadFiles(filesForm(named))
        if (generation !== uploadGeneration) return
        const paths = (answer?.files ?? []).map((file) => file.path).filter((path) => typeof path === 'string' && path !== '')
        form.input_paths = [...form.input_paths, ...paths]
        void loadPreviews()
      } catch (error) {
        if (generation === uploadGeneration)
          uploadError.value = error instanceof Error && error.message ? error.message : MATERIAL_UPLOAD_FAILED
      } finally {
        // A count from an earlier session must not lower the count of this one.
        if (generation === uploadGeneration) uploadingCount.value = Math.max(0, uploadingCount.value - named.length)
      }
    })
  }

  function remove(index: number): void {
    if (!editable() || index < 0 || index >= form.input_paths.length) return
    form.input_paths = form.input_paths.filter((_, i) => i !== index)
    // A load still running would bring the removed tile back: start over with what is left.
    if (loading.value) void loadPreviews()
    else previews.value = previews.value.filter((_, i) => i !== index)
  }

  function move(from: number, to: number): void {
    if (!editable() || loading.value || previews.value.length !== form.input_paths.length) return
    const count = form.input_paths.length
    if (from === to || from < 0 || to < 0 || from >= count || to >= count) return
    form.input_paths = moveListItem(form.input_paths, from, to)
    previews.value = moveListItem(previews.value, from, to)
    onReordered()
  }

  /** Opening or closing: late answers and queued uploads of before count no more. */
  function reset(): void {
    previewGeneration += 1
    uploadGeneration += 1
    queue = Promise.resolve()
    previews.value = []
    loading.value = false
    uploadingCount.value = 0
    uploadError.value = ''
    dragActive.value = false
  }

  return { previews, loading, uploadingCount, uploadError, dragActive, loadPreviews, add, remove, move, reset }
}
