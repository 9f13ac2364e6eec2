// The template list of the settings: loading, switching on and off, the editor and deleting.
// Every failure lands in one message line, shown above the grid and inside the open dialog.
import { onBeforeUnmount, reactive, ref } from 'vue'
import { useAiImageStore } from '@/stores/ai-image/store'
import type { AiImageTemplate } from '@/stores/ai-image/templateRecord'
import { errorMessageOf } from '@/core/request'
import { useToastStore } from '@/ui/toast'
import { NOT_A_PICTURE } from '@/materials/clipboardFiles'
import { enableForm, PICTURE_MISSING, sourceOf, templateDraftProblem, templateForm, type TemplateSource } from './templateEditor'

export type PictureSlot = 'scene' | 'character'

export function useTemplates() {
  const aiImage = useAiImageStore()
  const toast = useToastStore()
  const templates = ref<AiImageTemplate[]>([])
  const loading = ref(false)
  const message = ref('')
  /** Why the list could not be loaded; the grid is not shown then, as it would not be the server's. */
  const loadError = ref('')
  const selectedId = ref('')
  const deleting = ref(false)
  const pendingDelete = ref<AiImageTemplate | null>(null)

  const editor = reactive({
    open: false,
    id: '',
    name: '',
    saving: false,
    pasteTarget: null as PictureSlot | null,
    source: { scene: 'reference', character: 'reference' } as Record<PictureSlot, TemplateSource>,
    file: { scene: null, character: null } as Record<PictureSlot, File | null>,
    preview: { scene: '', character: '' } as Record<PictureSlot, string>,
  })

  function releasePreview(slot: PictureSlot): void {
    if (editor.preview[slot].startsWith('blob:')) URL.revokeObjectURL(editor.preview[slot])
    editor.preview[slot] = ''
  }

  function resetEditor(): void {
    for (const slot of ['scene', 'character'] as const) {
      releasePreview(slot)
      editor.file[slot] = null
      editor.source[slot] = 'reference'
    }
    Object.assign(editor, { open: false, id: '', name: '', pasteTarget: null })
  }
  onBeforeUnmount(resetEditor)

  async function load(): Promise<void> {
    loading.value = true
    message.value = ''
    loadError.value = ''
    try {
      templates.value = await aiImage.loadTemplates({ includePreviewUrls: true, includeCharacterReferenceUrls: true })
      if (!templates.value.some((template) => template.id === selectedId.value)) selectedId.value = templates.value[0]?.id ?? ''
    } catch (failure) {
      loadError.value = errorMessageOf(failure, '请稍后重试')
    } finally {
      loading.value = false
    }
  }

  async function toggleEnabled(template: AiImageTemplate): Promise<void> {
    message.value = ''
    const enabled = template.enabled === false
    try {
      await aiImage.updateTemplate(template.id, enableForm(template, enabled))
      templates.value = templates.value.map((entry) => (entry.id === template.id ? { ...entry, enabled } : entry))
      toast.show({ tone: 'success', text: enabled ? '模板已启用' : '模板已停用' })
    } catch (failure) {
      message.value = errorMessageOf(failure, '模板状态保存失败')
    }
  }

  function openNew(): void {
    selectedId.value = ''
    resetEditor()
    editor.open = true
  }

  function openEdit(template: AiImageTemplate): void {
    resetEditor()
    selectedId.value = template.id
    Object.assign(editor, { id: template.id, name: template.name, open: true })
    editor.preview.scene = template.preview_url ?? ''
    editor.preview.character = template.character_reference_url ?? ''
    editor.source.scene = sourceOf(template.scene_source)
    editor.source.character = sourceOf(template.character_source)
  }

  function chooseSource(slot: PictureSlot, source: TemplateSource): void {
    const other = slot === 'scene' ? 'character' : 'scene'
    if (source === 'generated' && editor.source[other] === 'generated') return
    editor.source[slot] = source
    if (source === 'generated') {
      editor.file[slot] = null
      releasePreview(slot)
    }
  }

  function takePicture(slot: PictureSlot, files: readonly File[]): void {
    const file = files[0]
    if (!file) return
    if (!file.type.startsWith('image/')) {
      message.value = NOT_A_PICTURE
      return
    }
    // A message this picture answers goes; any other (a name missing, a failed save) stays.
    if (message.value === NOT_A_PICTURE || message.value === PICTURE_MISSING[slot]) message.value = ''
    releasePreview(slot)
    editor.file[slot] = file
    editor.preview[slot] = URL.createObjectURL(file)
  }

  const editing = () => templates.value.find((template) => template.id === editor.id) ?? null

  async function saveTemplate(): Promise<void> {
    if (editor.saving) return
    const draft = {
      name: editor.name,
      sceneSource: editor.source.scene,
      characterSource: editor.source.character,
      sceneFile: editor.file.scene,
      characterFile: editor.file.character,
    }
    const current = editor.id ? editing() : null
    const problem = templateDraftProblem(draft, current)
    if (problem) {
      message.value = problem
      return
    }
    editor.saving = true
    message.value = ''
    try {
      const form = templateForm(draft, current ? current.enabled !== false : true)
      if (editor.id) await aiImage.updateTemplate(editor.id, form)
      else await aiImage.createTemplate(form)
      await load()
      resetEditor()
      toast.show({ tone: 'success', text: '模板已保存' })
    } catch (failure) {
      message.value = errorMessageOf(failure, '模板保存失败')
    } finally {
      editor.saving = false
    }
  }

  async function confirmDelete(): Promise<void> {
    const template = pendingDelete.value
    if (!template || deleting.value) return
    deleting.value = true
    message.value = ''
    try {
      await aiImage.deleteTemplate(template.id)
      if (editor.id === template.id || selectedId.value === template.id) {
        selectedId.value = ''
        resetEditor()
      }
      pendingDelete.value = null
      await load()
      toast.show({ tone: 'success', text: '模板已删除' })
    } catch (failure) {
      message.value = errorMessageOf(failure, '模板删除失败')
    } finally {
      deleting.value = false
    }
  }

  return {
    templates,
    loading,
    message,
    loadError,
    selectedId,
    deleting,
    pendingDelete,
    editor,
    load,
    toggleEnabled,
    openNew,
    openEdit,
    resetEditor,
    chooseSource,
    takePicture,
    saveTemplate,
    confirmDelete,
  }
}
