// The AI source of the flow: the product reference picture and the enabled templates.
import { ref, shallowRef, type Ref } from 'vue'
import { uploadFilesWatched } from '@/core/files'
import { useAiImageStore } from '@/stores/ai-image/store'
import type { AiImageTemplate } from '@/stores/ai-image/templateRecord'
import { uploadBatch } from '@/materials/batchUpload'
import { NOT_A_PICTURE, isPicture } from '@/materials/clipboardFiles'
import type { LocalMaterialEntry } from '@/materials/materialEntries'
import { releasePreview } from '@/materials/useLocalMaterials'

export const PRODUCT_MISSING_FILE = '商品参考图缺少文件内容，请重新选择后再提交'

function messageOf(error: unknown): string {
  return error instanceof Error ? error.message.trim() : ''
}

export function useAiSource(aiEnabled: () => boolean, chosenIds: Ref<string[]>, nextId: () => string) {
  const store = useAiImageStore()
  const product = shallowRef<LocalMaterialEntry | null>(null)
  const aiError = ref('')
  const aiUploading = ref(false)
  const aiDragActive = ref(false)
  const templates = shallowRef<AiImageTemplate[]>([])
  const templatesLoading = ref(false)
  const templatesError = ref('')

  function setProduct(files: readonly File[]): void {
    const file = files[0]
    if (!file) return
    if (!isPicture(file)) {
      aiError.value = NOT_A_PICTURE
      return
    }
    aiError.value = ''
    releasePreview(product.value)
    product.value = { id: nextId(), name: file.name, path: '', file, url: URL.createObjectURL(file), video: false, folderName: null }
  }

  function removeProduct(): void {
    releasePreview(product.value)
    product.value = null
  }

  function toggleTemplate(id: string): void {
    chosenIds.value = chosenIds.value.includes(id) ? chosenIds.value.filter((chosen) => chosen !== id) : [...chosenIds.value, id]
  }

  async function loadTemplates(): Promise<void> {
    if (!aiEnabled()) {
      templates.value = []
      chosenIds.value = []
      return
    }
    templatesLoading.value = true
    templatesError.value = ''
    try {
      templates.value = await store.loadTemplates({ enabledOnly: true, includePreviewUrls: true, toleratePreviewUrlError: true })
      if (store.lastPreviewUrlError) {
        const message = messageOf(store.lastPreviewUrlError)
        templatesError.value = message ? `模板预览图加载失败：${message}` : '模板预览图加载失败'
      }
    } catch (error) {
      templates.value = []
      const message = messageOf(error)
      templatesError.value = message ? `模板加载失败：${message}` : '模板加载失败'
    } finally {
      templatesLoading.value = false
    }
  }

  async function uploadProduct(signal: AbortSignal): Promise<void> {
    if (!product.value || product.value.path) return
    aiUploading.value = true
    aiError.value = ''
    try {
      await uploadBatch([product.value], (form, watch) => uploadFilesWatched(form, watch), PRODUCT_MISSING_FILE, { signal })
      product.value = { ...product.value }
    } catch (error) {
      aiError.value = messageOf(error) || '商品参考图上传失败，请重试'
      throw error
    } finally {
      aiUploading.value = false
    }
  }

  return {
    product,
    aiError,
    aiUploading,
    aiDragActive,
    templates,
    templatesLoading,
    templatesError,
    setProduct,
    removeProduct,
    toggleTemplate,
    loadTemplates,
    uploadProduct,
  }
}
