// The processor page's state and actions: the form, its three sources, running a job (or an AI
// variation task), signing the results, the failure dialog and the reset.
import { computed, reactive, ref, shallowRef, watch } from 'vue'
import { useBackendStore } from '@/core/backend'
import { errorMessageOf } from '@/core/request'
import { useAiImageStore } from '@/stores/ai-image/store'
import type { AiImageTemplate } from '@/stores/ai-image/templateRecord'
import { useTasksStore } from '@/stores/tasks/store'
import { clipboardFiles, firstPicture } from '@/materials/clipboardFiles'
import { entryIdSource, type LocalMaterialEntry } from '@/materials/materialEntries'
import { releasePreview, useLocalMaterials } from '@/materials/useLocalMaterials'
import { watermarkChoices, type ProcessingToggleKey } from '@/publish-form/taskForm'
import { useProcessingStore } from '@/stores/processing/store'
import type { ProcessingJob } from '@/stores/processing/processingRecords'
import {
  CROP_CARD_VALUES,
  finishedAiJob,
  initialProcessorForm,
  linkLines,
  offeredProcessorPlatforms,
  offeredProcessorSources,
  processingJobRequest,
  processorCropChoices,
  resultKeyOf,
  resultsOf,
  type ProcessorSource,
} from './processorForm'

export const PROCESSING_OFF = '普通用户素材处理功能已关闭。'
export const AI_OFF = 'AI 生图功能已关闭。'
export const NO_TEMPLATE = '请选择至少一个裂变模板。'
export const JOB_FAILED = '处理任务失败'

const ignore = () => undefined

export function useProcessorPage() {
  const backend = useBackendStore()
  const tasks = useTasksStore()
  const processing = useProcessingStore()
  const aiImage = useAiImageStore()

  const form = reactive(initialProcessorForm())
  const processingOn = computed(() => backend.customerMaterialProcessingEnabled)
  const aiOn = computed(() => backend.customerAiGenerationEnabled)

  // Local source: the flow's entries and upload, without folders.
  const local = useLocalMaterials(ignore, () => (form.smart_sort = false))

  // AI source.
  const nextProductId = entryIdSource()
  const product = shallowRef<LocalMaterialEntry | null>(null)
  const productDragActive = ref(false)
  const templates = shallowRef<AiImageTemplate[]>([])
  const templatesLoading = ref(false)
  const templatesError = ref('')
  const templateDialogOpen = ref(false)

  const failureOpen = ref(false)
  const fullView = shallowRef<{ path: string; type: 'image' | 'video' } | null>(null)
  const failedPreviews = ref(new Set<string>())
  const signing = ref(false)
  let signingPass = 0

  const sources = computed(() => offeredProcessorSources(aiOn.value))
  const platforms = computed(() => offeredProcessorPlatforms(tasks.dashboard?.platforms, (code) => backend.customerPlatformEnabled(code)))
  const cropChoices = computed(() => processorCropChoices(processing.options))
  const watermarks = computed(() => watermarkChoices(processing.options?.watermarks))
  const results = computed(() => resultsOf(processing.currentJob))
  const resultKey = computed(() => resultKeyOf(processing.currentJob))
  const uploading = computed(() => local.uploadingCount.value > 0)
  const busy = computed(() => uploading.value || processing.loading || processing.isBusy)
  const readyToRun = computed(() => {
    if (form.material_source === 'local-file') return local.entries.value.length > 0
    if (form.material_source === 'ai-image') return product.value !== null
    return linkLines(form.source_paths).length > 0
  })

  function fail(message: string): void {
    processing.error = message
    failureOpen.value = true
  }

  // Any new error of the store (a failed poll too) opens the dialog.
  watch(
    () => processing.error,
    (error) => {
      if (error) failureOpen.value = true
    },
  )

  // A job that ends without results says why in the same dialog, once per job.
  let reportedFailure: ProcessingJob['id'] | null = null
  watch(
    () => processing.currentJob,
    (job) => {
      if (!job || job.status !== 'failed' || job.id === reportedFailure) return
      reportedFailure = job.id
      fail(typeof job.error === 'string' && job.error ? job.error : JOB_FAILED)
    },
  )

  function gatePasses(): boolean {
    if (processingOn.value) return true
    fail(PROCESSING_OFF)
    return false
  }

  function changeSource(source: ProcessorSource): void {
    if (source === form.material_source) return
    form.material_source = source
    form.smart_sort = false
    if (source === 'ai-image') form.crop_priority = ''
    else if (!form.crop_priority) form.crop_priority = 'top'
  }

  watch(sources, (offered) => {
    if (!offered.includes(form.material_source)) changeSource(offered[0])
  })
  watch(
    platforms,
    (offered) => {
      if (offered.length > 0 && !offered.includes(form.platform)) form.platform = offered[0]
    },
    { immediate: true },
  )
  watch(aiOn, (on) => {
    if (on) return
    templateDialogOpen.value = false
    templates.value = []
    form.ai_image_template_ids = []
  })

  function setCropPriority(value: string): void {
    if (form.material_source !== 'ai-image' && CROP_CARD_VALUES.includes(value)) form.crop_priority = value
  }

  function toggleOption(key: ProcessingToggleKey): void {
    form[key] = !form[key]
  }

  function addLocalFiles(files: readonly File[]): void {
    local.append(files.filter((file) => file.name).map((file) => ({ file, folderName: null })))
  }

  function setProduct(files: readonly File[]): void {
    const picture = firstPicture(files)
    if (!picture) return
    releasePreview(product.value)
    product.value = {
      id: nextProductId(),
      name: picture.name,
      path: '',
      file: picture,
      url: URL.createObjectURL(picture),
      video: false,
      folderName: null,
    }
  }

  function removeProduct(): void {
    releasePreview(product.value)
    product.value = null
  }

  /** A paste anywhere on the page while it is shown, outside text fields. */
  function pasteOnPage(event: ClipboardEvent): boolean {
    if (!processingOn.value) return false
    if (form.material_source === 'ai-image') {
      const picture = firstPicture(clipboardFiles(event.clipboardData))
      if (!picture) return false
      setProduct([picture])
      return true
    }
    if (form.material_source === 'local-file') {
      const files = clipboardFiles(event.clipboardData)
      if (files.length === 0) return false
      addLocalFiles(files)
      return true
    }
    return false
  }

  async function loadTemplates(): Promise<void> {
    if (!aiOn.value) return
    templatesLoading.value = true
    templatesError.value = ''
    try {
      templates.value = await aiImage.loadTemplates({ enabledOnly: true, includePreviewUrls: true })
    } catch (error) {
      templates.value = []
      templatesError.value = errorMessageOf(error, '模板加载失败')
    } finally {
      templatesLoading.value = false
    }
  }

  function openTemplates(): void {
    if (!aiOn.value) return
    templateDialogOpen.value = true
    if (templates.value.length === 0) void loadTemplates()
  }

  function chooseTemplate(id: string): void {
    form.ai_image_template_ids = form.ai_image_template_ids[0] === id ? [] : [id]
  }

  async function activate(): Promise<void> {
    await backend.loadCustomerFeatureGates().catch(ignore)
    if (!processingOn.value) {
      processing.stopPolling()
      return
    }
    await Promise.allSettled([tasks.refresh(), processing.loadOptions(), processing.loadConfig()])
  }

  const optionsRetrying = ref(false)

  /** The options again after a failed load; the failure shows until one succeeds. */
  async function retryOptions(): Promise<void> {
    if (optionsRetrying.value) return
    optionsRetrying.value = true
    await processing.loadOptions().catch(ignore)
    optionsRetrying.value = false
  }

  async function runAi(): Promise<void> {
    if (!aiOn.value) return fail(AI_OFF)
    if (form.ai_image_template_ids.length === 0) return fail(NO_TEMPLATE)
    const picture = product.value?.file
    if (!picture) return
    processing.loading = true
    processing.error = null
    try {
      const body = new FormData()
      body.append('product_image', picture, picture.name)
      body.append('template_ids', form.ai_image_template_ids.join(','))
      body.append('requirement', form.ai_image_requirement)
      body.append('size', form.ai_image_size)
      body.append('quality', form.ai_image_quality)
      body.append('name', 'AI生图')
      const answer = await aiImage.createSplitTask(body)
      processing.stopPolling()
      processing.currentJob = finishedAiJob(answer.task, form.platform)
      const paths = processing.currentJob.result?.images ?? []
      if (paths.length > 0) await processing.signPreviewPaths(paths)
    } catch (error) {
      fail(errorMessageOf(error, '智能生图任务创建失败'))
    } finally {
      processing.loading = false
    }
  }

  async function runJob(): Promise<void> {
    let sourcePaths: string[]
    if (form.material_source === 'local-file') {
      try {
        await local.upload(new AbortController().signal)
      } catch {
        return fail(local.uploadError.value || '素材上传失败，请重试')
      }
      sourcePaths = local.entries.value.map((entry) => entry.path).filter(Boolean)
    } else {
      sourcePaths = linkLines(form.source_paths)
    }
    try {
      await processing.start(processingJobRequest(form, sourcePaths))
    } catch {
      failureOpen.value = true
    }
  }

  async function run(): Promise<void> {
    if (processing.loading || processing.isBusy || uploading.value || !readyToRun.value) return
    if (!gatePasses()) return
    if (form.material_source === 'ai-image') await runAi()
    else await runJob()
  }

  async function signResults(): Promise<void> {
    const pass = ++signingPass
    failedPreviews.value = new Set()
    const paths = results.value.map((result) => result.path)
    if (paths.length === 0) {
      signing.value = false
      return
    }
    signing.value = true
    await processing.signPreviewPaths(paths)
    if (pass === signingPass) signing.value = false
  }

  watch(
    () => [results.value.map((result) => result.path).join('\n'), resultKey.value],
    () => void signResults(),
    { immediate: true },
  )

  function previewFailed(path: string): void {
    failedPreviews.value = new Set(failedPreviews.value).add(path)
  }

  function reset(): void {
    if (processing.loading || processing.isBusy) return
    local.clear()
    local.dragActive.value = false
    local.uploadingCount.value = 0
    removeProduct()
    productDragActive.value = false
    changeSource('local-file')
    Object.assign(form, { ...initialProcessorForm(form.platform), platform: form.platform })
    processing.resetJob()
  }

  function dispose(): void {
    local.entries.value.forEach(releasePreview)
    releasePreview(product.value)
    processing.stopPolling()
  }

  return {
    form,
    processing,
    processingOn,
    aiOn,
    local,
    product,
    productDragActive,
    templates,
    templatesLoading,
    templatesError,
    templateDialogOpen,
    failureOpen,
    fullView,
    failedPreviews,
    signing,
    sources,
    platforms,
    cropChoices,
    watermarks,
    results,
    resultKey,
    uploading,
    busy,
    readyToRun,
    fail,
    gatePasses,
    changeSource,
    setCropPriority,
    toggleOption,
    addLocalFiles,
    setProduct,
    removeProduct,
    pasteOnPage,
    openTemplates,
    loadTemplates,
    optionsRetrying,
    retryOptions,
    chooseTemplate,
    activate,
    run,
    previewFailed,
    reset,
    dispose,
  }
}
