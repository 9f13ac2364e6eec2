// The `ai-image` store: every part of the interface reaches the AI image endpoints through it.
// Several screens load templates with different options; each caller gets the list its own call
// returned, and `templates` holds the answer of the newest load (an older answer never overwrites it).
import { defineStore } from 'pinia'
import { ref, shallowRef } from 'vue'
import { LONG_JOB_TIMEOUT_MS, UnreadableAnswerError, apiRequest, errorMessageOf, isPlainRecord, jsonPut } from '@/core/request'
import { signPreviewLinks } from '@/core/files'
import {
  pathsToSign,
  withSignedLinks,
  type AiImageConfigAnswer,
  type AiImageConfigRecord,
  type AiImageTemplate,
  type SplitTaskAnswer,
  type TemplateLoadOptions,
} from './templateRecord'

function templatePath(id: string): string {
  return `/ai-image/templates/${encodeURIComponent(id)}`
}

export const useAiImageStore = defineStore('ai-image', () => {
  const templates = shallowRef<AiImageTemplate[]>([])
  const templatesLoading = ref(false)
  const templatesError = ref<string | null>(null)
  const lastPreviewUrlError = shallowRef<unknown>(null)
  const config = ref<AiImageConfigRecord | null>(null)
  const effectiveConfig = ref<AiImageConfigRecord | null>(null)

  let newestLoad = 0
  let running = 0

  function takeConfig(answer: AiImageConfigAnswer): AiImageConfigAnswer {
    config.value = answer?.config ?? null
    effectiveConfig.value = answer?.effective ?? null
    return answer
  }

  async function loadConfig(): Promise<AiImageConfigAnswer> {
    return takeConfig(await apiRequest<AiImageConfigAnswer>('/config/ai-image'))
  }

  async function saveConfig(record: AiImageConfigRecord): Promise<AiImageConfigAnswer> {
    return takeConfig(await apiRequest<AiImageConfigAnswer>('/config/ai-image', jsonPut(record)))
  }

  function loadModelConfig(): Promise<unknown> {
    return apiRequest('/config/ai-image-model')
  }

  function saveModelConfig(record: unknown): Promise<unknown> {
    return apiRequest('/config/ai-image-model', jsonPut(record))
  }

  async function loadTemplates(options: TemplateLoadOptions = {}): Promise<AiImageTemplate[]> {
    const load = ++newestLoad
    running += 1
    templatesLoading.value = true
    templatesError.value = null
    lastPreviewUrlError.value = null
    try {
      const answer = await apiRequest<unknown>('/ai-image/templates')
      if (!isPlainRecord(answer) || !Array.isArray(answer.templates)) throw new UnreadableAnswerError('模板列表')
      let list = answer.templates.filter((entry): entry is AiImageTemplate => isPlainRecord(entry) && typeof entry.id === 'string')
      if (options.enabledOnly) list = list.filter((template) => template.enabled !== false)
      if (options.includePreviewUrls || options.includeCharacterReferenceUrls) {
        try {
          list = withSignedLinks(list, await signPreviewLinks(pathsToSign(list, options)), options)
        } catch (error) {
          if (load === newestLoad) lastPreviewUrlError.value = error
          if (!options.toleratePreviewUrlError) throw error
        }
      }
      if (load === newestLoad) templates.value = list
      return list
    } catch (error) {
      if (load === newestLoad) templatesError.value = errorMessageOf(error, '模板加载失败')
      throw error
    } finally {
      running -= 1
      templatesLoading.value = running > 0
    }
  }

  function createTemplate(form: FormData): Promise<unknown> {
    return apiRequest('/ai-image/templates', { method: 'POST', body: form })
  }

  function updateTemplate(id: string, form: FormData): Promise<unknown> {
    return apiRequest(templatePath(id), { method: 'PUT', body: form })
  }

  function deleteTemplate(id: string): Promise<unknown> {
    return apiRequest(templatePath(id), { method: 'DELETE' })
  }

  function createSplitTask(form: FormData): Promise<SplitTaskAnswer> {
    return apiRequest<SplitTaskAnswer>('/ai-image/split-tasks', { method: 'POST', body: form, timeoutMs: LONG_JOB_TIMEOUT_MS })
  }

  return {
    templates,
    templatesLoading,
    templatesError,
    lastPreviewUrlError,
    config,
    effectiveConfig,
    loadConfig,
    saveConfig,
    loadModelConfig,
    saveModelConfig,
    loadTemplates,
    createTemplate,
    updateTemplate,
    deleteTemplate,
    createSplitTask,
  }
})
