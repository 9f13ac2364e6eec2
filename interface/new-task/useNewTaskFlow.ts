// The new-task flow: one per task type, kept while the operator visits other pages.
import { computed, reactive, ref, toRef, watch } from 'vue'
import { useRouter } from 'vue-router'
import { useBackendStore } from '@/core/backend'
import { useTasksStore } from '@/stores/tasks/store'
import { useProcessingStore } from '@/stores/processing/store'
import { recognizeLinks } from './materialLinks'
import { entryIdSource, materialGroupsOf, withRelativeFolders, type LocalMaterialEntry } from '@/materials/materialEntries'
import { readPlatformPricing } from '@/publish-form/publishDefaults'
import {
  CROP_VALUES,
  PROCESSING_TOGGLES,
  cropPriorityChoices,
  initialForm,
  offeredContentTypes,
  offeredPlatforms,
  offeredSources,
  watermarkChoices,
  type MaterialSource,
  type ProcessingToggleKey,
  type TaskKind,
} from '@/publish-form/taskForm'
import {
  pddCapWarning,
  sizesHint,
  stepOneValid,
  stepTwoValid,
  validationMessages,
  validationProblems,
  type FlowFacts,
  type FlowField,
} from './validation'
import { useLocalMaterials } from '@/materials/useLocalMaterials'
import { useAiSource } from './useAiSource'
import { useSkuCards } from '@/publish-form/useSkuCards'
import { useAccountChoice } from './useAccountChoice'
import { useTaskSubmission } from './useTaskSubmission'

export function useNewTaskFlow(kind: TaskKind) {
  const backend = useBackendStore()
  const tasks = useTasksStore()
  const processing = useProcessingStore()
  const router = useRouter()

  const form = reactive(initialForm())
  const step = ref(1)
  const isContent = kind === 'publish-content'
  const nextId = entryIdSource()

  const local = useLocalMaterials(
    (text) => (form.source_paths = text),
    () => (form.smart_sort = false),
  )
  const ai = useAiSource(() => backend.customerAiGenerationEnabled, toRef(form, 'ai_image_template_ids'), nextId)
  const accounts = useAccountChoice(form, kind)

  const skuCandidates = (): LocalMaterialEntry[] => {
    if (form.material_source === 'local-file') {
      return local.entries.value
        .filter((entry) => !entry.video)
        .map((entry, position) => ({
          ...entry,
          id: `sku-preview-${entry.id}-${position}`,
          path: '',
          folderName: null,
          sourcePreview: true,
        }))
    }
    const product = ai.product.value
    if (form.material_source === 'ai-image' && product)
      return [{ ...product, id: `sku-preview-${product.id}`, path: '', sourcePreview: true }]
    return []
  }
  const sku = useSkuCards({
    form,
    premium: () => accounts.premium.value,
    candidates: skuCandidates,
    refillOn: [local.entries, ai.product, () => form.material_source],
  })

  const videoLinks = computed(() => recognizeLinks(form.material_url))
  const sources = computed(() => offeredSources(backend.customerAiGenerationEnabled, backend.customerShortVideoEnabled))
  const platforms = computed(() => offeredPlatforms((code) => backend.customerPlatformEnabled(code)))
  const contentTypes = computed(() => offeredContentTypes(form.platform))
  const cropChoices = computed(() => cropPriorityChoices(processing.options?.crop_priorities))
  const watermarks = computed(() => watermarkChoices(processing.options?.watermarks))

  const facts = computed<FlowFacts>(() => ({
    kind,
    localCount: local.entries.value.length,
    localUploading: local.uploadingCount.value > 0,
    hasProduct: ai.product.value !== null,
    skuUploading: sku.uploading.value.length > 0,
  }))
  const stepValid = computed(() => (step.value === 1 ? stepOneValid(form, facts.value) : stepTwoValid(form, facts.value)))

  const pddCapped = computed(
    () =>
      kind === 'publish-item' &&
      form.material_source === 'local-file' &&
      (form.platform === 'pdd' || form.account.some((key) => key.startsWith('pdd:'))),
  )
  const pddWarning = computed(() =>
    pddCapped.value ? pddCapWarning(local.entries.value.filter((entry) => !entry.video).length, form.account) : '',
  )

  const sizesNote = computed(() => sizesHint(form, kind))
  /** A submission was refused: from then on the fields it named are marked until they are right. */
  const attempted = ref(false)
  const markedFields = computed<ReadonlySet<FlowField>>(() => {
    const marked = new Set<FlowField>(attempted.value ? validationProblems(form, facts.value).map((problem) => problem.field) : [])
    if (sizesNote.value) marked.add('sizes')
    return marked
  })

  const submission = useTaskSubmission({
    kind,
    form,
    validate: () => {
      const messages = validationMessages(form, facts.value)
      attempted.value = messages.length > 0
      return messages
    },
    aiBlocked: () => form.material_source === 'ai-image' && !backend.customerAiGenerationEnabled,
    async upload(signal) {
      if (form.material_source === 'local-file') {
        try {
          await local.upload(signal)
        } catch (error) {
          step.value = 1
          throw error
        }
      }
      if (form.material_source === 'ai-image') {
        try {
          await ai.uploadProduct(signal)
        } catch (error) {
          step.value = 1
          throw error
        }
      }
      if (form.material_source !== 'ai-image' && kind === 'publish-item') await sku.upload(signal)
    },
    context: () => ({
      isAdmin: backend.isAdmin,
      links: videoLinks.value,
      pddCapped: pddCapped.value,
      productPath: ai.product.value?.path ?? '',
      skuImagePaths: sku.imagePaths(),
      cardCount: sku.count.value,
      pricing: readPlatformPricing(localStorage, form.platform),
    }),
    materialGroups: () => materialGroupsOf(local.entries.value),
    async finished() {
      resetMaterials()
      resetOptions()
      step.value = 1
      await router.push('/tasks')
    },
  })
  const busy = computed(
    () => submission.busy.value || local.uploadingCount.value > 0 || ai.aiUploading.value || sku.uploading.value.length > 0,
  )

  // The operator alone may watch the worker's browser.
  watch(
    () => [backend.isAdmin, form.browser_mode] as const,
    ([admin]) => {
      if (!admin && form.browser_mode !== 'headless') form.browser_mode = 'headless'
    },
    { immediate: true },
  )
  watch(
    () => form.shipping_time,
    (value) => {
      const digits = value.replace(/\D/g, '')
      if (digits !== value) form.shipping_time = digits
    },
  )
  watch(sources, (offered) => {
    if (!offered.includes(form.material_source)) form.material_source = offered[0]
  })
  watch(
    platforms,
    (offered) => {
      if (offered.length > 0 && !offered.includes(form.platform)) changePlatform(offered[0])
    },
    { immediate: true },
  )
  watch(
    () => backend.customerAiGenerationEnabled,
    () => void ai.loadTemplates(),
  )

  function changeSource(next: MaterialSource): void {
    if (next === form.material_source) return
    form.material_source = next
    form.smart_sort = next === 'short-video'
    if (isContent) {
      form.crop_priority = next === 'local-file' ? 'center' : ''
      form.watermark = ''
      form.flip = false
      form.transparent_bg = false
      form.slideshow = false
    } else {
      form.crop_priority = next === 'ai-image' ? '' : next === 'local-file' ? 'center' : 'top'
    }
  }

  function changePlatform(next: string): void {
    form.platform = next
    form.account = []
    if (next === 'pdd') form.content_type = ['种草']
    void accounts.loadAccounts()
    void accounts.runDefaults(true, undefined)
  }

  function setCropPriority(value: string): void {
    if ((CROP_VALUES as readonly string[]).includes(value)) form.crop_priority = value
  }

  function toggleProcessing(key: ProcessingToggleKey): void {
    form[key] = !form[key]
  }

  function toggleContentType(type: string): void {
    if (!form.content_type.includes(type)) form.content_type = [...form.content_type, type]
    else if (form.content_type.length > 1) form.content_type = form.content_type.filter((entry) => entry !== type)
  }

  async function next(): Promise<void> {
    if (step.value >= 2 || !stepValid.value) return
    const from = step.value
    await backend.loadCustomerFeatureGates().catch(() => undefined)
    await accounts.loadAccounts(true)
    if (step.value === from && stepValid.value) step.value = from + 1
  }

  function previous(): void {
    if (step.value > 1) step.value -= 1
  }

  function resetMaterials(): void {
    Object.assign(form, {
      material_source: 'local-file',
      material_url: '',
      source_paths: '',
      ai_image_template_ids: [],
      ai_image_prompt: '',
      watermark: '',
      crop_priority: 'center',
      flip: false,
      transparent_bg: false,
      slideshow: false,
      smart_sort: false,
    })
    local.clear()
    ai.removeProduct()
    ai.aiError.value = ''
  }

  function resetOptions(): void {
    const fresh = initialForm()
    Object.assign(form, {
      platform: fresh.platform,
      browser_mode: 'headless',
      title: '',
      ai_generate_title: true,
      price: [],
      shipping_time: '',
      colors: [],
      merchant_code: [],
      sizes: [],
      content_type: ['种草'],
      item_ids: [],
    })
    accounts.resetChoice()
    sku.reset()
    // `all` may not be offered to this user: the first offered platform applies, as on a change.
    const offered = platforms.value
    if (offered.length > 0 && !offered.includes(form.platform)) form.platform = offered[0]
    void accounts.runDefaults(true, undefined)
  }

  function reset(): void {
    if (busy.value) return
    attempted.value = false
    if (step.value === 1) resetMaterials()
    else resetOptions()
  }

  async function open(): Promise<void> {
    await backend.loadCustomerFeatureGates().catch(() => undefined)
    await Promise.allSettled([
      tasks.refresh({ silent: true }),
      processing.loadOptions(),
      ai.loadTemplates(),
      accounts.runDefaults(false, undefined),
    ])
    await accounts.loadAccounts(true)
  }

  async function shownAgain(): Promise<void> {
    await backend.loadCustomerFeatureGates().catch(() => undefined)
    if (step.value === 2) await accounts.loadAccounts(true)
  }

  function dispose(): void {
    local.clear()
    ai.removeProduct()
    sku.reset()
  }

  function addPickedFiles(files: Iterable<File>): void {
    local.append(withRelativeFolders(files))
  }

  return {
    kind,
    isContent,
    form,
    step,
    local,
    ai,
    sku,
    accounts,
    submission,
    busy,
    videoLinks,
    sources,
    platforms,
    contentTypes,
    cropChoices,
    watermarks,
    processingToggles: PROCESSING_TOGGLES,
    stepValid,
    pddWarning,
    markedFields,
    sizesNote,
    changeSource,
    changePlatform,
    setCropPriority,
    toggleProcessing,
    toggleContentType,
    next,
    previous,
    reset,
    open,
    shownAgain,
    dispose,
    addPickedFiles,
  }
}

export type NewTaskFlowState = ReturnType<typeof useNewTaskFlow>
