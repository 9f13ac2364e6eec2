// Both model records of the model settings: loaded together, saved one after the other with the
// footer button; the reasoning switch saves the language model at once.
import { computed, reactive, ref } from 'vue'
import { useAiImageStore } from '@/stores/ai-image/store'
import { UnreadableAnswerError, apiRequest, isPlainRecord, jsonPost, jsonPut } from '@/core/request'
import { failureMessage, showSettingsResult } from '../saveStatus'
import { useSnapshot } from '../useSnapshot'
import {
  applyProviderDefaults,
  bodyWithKeptKeys,
  connectionTestText,
  defaultModelConfig,
  imageModelSnapshotRecord,
  llmSnapshotRecord,
  modelConfigOf,
  switchImageProvider,
  withCurrentProviderStored,
  withNumbers,
  type ConnectionTestAnswer,
  type ModelConfig,
} from './modelRecord'

interface ModelAnswer {
  config?: unknown
  effective?: unknown
}

/** One model record with its flags, its snapshot and the key fields emptied on purpose. */
function useModelRecord(snapshotOf: (record: ModelConfig) => unknown, afterRead: (record: ModelConfig) => ModelConfig) {
  const record = ref<ModelConfig>(afterRead(defaultModelConfig()))
  const loading = ref(false)
  const saving = ref(false)
  const effective = ref<unknown>(null)
  const clearedKeys = reactive(new Set<string>())
  const { dirty, take } = useSnapshot(() => snapshotOf(record.value))

  /** Why the last load failed; the record on screen is then not the server's. */
  const loadError = ref('')
  /** A load has succeeded: the record is the server's (with any edits since). */
  const loaded = ref(false)

  async function load(request: () => Promise<ModelAnswer>, what: string): Promise<void> {
    loading.value = true
    loadError.value = ''
    try {
      const answer = await request()
      if (!isPlainRecord(answer) || !isPlainRecord(answer.config)) throw new UnreadableAnswerError(what)
      record.value = afterRead(modelConfigOf(answer.config))
      effective.value = answer.effective ?? null
      clearedKeys.clear()
      take()
      loaded.value = true
    } catch (failure) {
      effective.value = null
      loadError.value = failureMessage(failure, `${what}加载失败`)
    } finally {
      loading.value = false
    }
  }

  /** Sends the record; a typed key stays on screen, since answers only show it masked. */
  async function save(
    send: (body: Record<string, unknown>) => Promise<ModelAnswer>,
    prepare = (value: ModelConfig) => value,
  ): Promise<void> {
    const read = withNumbers(prepare(record.value))
    if ('invalid' in read) throw new Error(`「${read.invalid}」不能为空或小于 ${read.min}`)
    saving.value = true
    try {
      const typedKey = record.value.api_key
      const answer = await send(bodyWithKeptKeys(read.record, clearedKeys))
      const next = modelConfigOf(answer?.config)
      if (typedKey) next.api_key = typedKey
      record.value = afterRead(next)
      effective.value = answer?.effective ?? null
      clearedKeys.clear()
      take()
    } finally {
      saving.value = false
    }
  }

  /** The key field as typed; emptying it is the only way to clear a stored key. */
  function typeKey(value: string): void {
    record.value.api_key = value
    if (value) clearedKeys.delete(record.value.provider)
    else clearedKeys.add(record.value.provider)
  }

  return { record, loading, saving, effective, dirty, clearedKeys, loadError, loaded, load, save, typeKey }
}

export type ModelSection = 'llm' | 'ai-image-model'

export function useModelSettings() {
  const aiImage = useAiImageStore()
  const llm = useModelRecord(llmSnapshotRecord, (record) => record)
  const image = useModelRecord(imageModelSnapshotRecord, applyProviderDefaults)
  const testing = ref(false)
  const testResult = ref<{ ok: boolean; text: string } | null>(null)

  const loading = computed(() => llm.loading.value || image.loading.value)
  const saving = computed(() => llm.saving.value || image.saving.value)
  const dirty = computed(() => llm.dirty.value || image.dirty.value)

  async function load(): Promise<void> {
    await Promise.all([
      llm.load(() => apiRequest<ModelAnswer>('/config/llm'), '多模态模型设置'),
      image.load(() => aiImage.loadModelConfig() as Promise<ModelAnswer>, '生图模型设置'),
    ])
  }

  const saveLlm = () => llm.save((body) => apiRequest<ModelAnswer>('/config/llm', jsonPut(body)))
  const saveImage = () => image.save((body) => aiImage.saveModelConfig(body) as Promise<ModelAnswer>, withCurrentProviderStored)

  async function save(): Promise<void> {
    if (loading.value || saving.value || !(llm.loaded.value || image.loaded.value)) return
    try {
      // A record that never loaded would send the defaults over the server's settings.
      if (llm.loaded.value) await saveLlm()
      if (image.loaded.value) await saveImage()
      showSettingsResult(true, '保存成功')
    } catch (failure) {
      showSettingsResult(false, '保存失败', failureMessage(failure))
    }
  }

  async function toggleThinking(): Promise<void> {
    if (llm.saving.value || llm.loading.value || !llm.loaded.value) return
    const record = llm.record.value
    record.enable_thinking = !record.enable_thinking
    try {
      await saveLlm()
      showSettingsResult(true, '模型设置已更新')
    } catch (failure) {
      llm.record.value.enable_thinking = !llm.record.value.enable_thinking
      showSettingsResult(false, '模型设置保存失败', failureMessage(failure))
    }
  }

  function chooseImageProvider(provider: string): void {
    if (provider === image.record.value.provider) return
    image.record.value = switchImageProvider(image.record.value, provider)
  }

  async function testConnection(): Promise<void> {
    if (testing.value) return
    testing.value = true
    testResult.value = null
    try {
      const read = withNumbers(llm.record.value)
      if ('invalid' in read) throw new Error(`「${read.invalid}」不能为空或小于 ${read.min}`)
      const body = bodyWithKeptKeys(read.record, llm.clearedKeys)
      const answer = await apiRequest<ConnectionTestAnswer>('/config/llm/test', jsonPost(body))
      testResult.value = { ok: answer?.ok === true, text: connectionTestText(answer ?? {}) }
    } catch (failure) {
      testResult.value = { ok: false, text: `连接失败：${failureMessage(failure, '请求异常')}` }
    } finally {
      testing.value = false
    }
  }

  return { llm, image, loading, saving, dirty, testing, testResult, load, save, toggleThinking, chooseImageProvider, testConnection }
}
