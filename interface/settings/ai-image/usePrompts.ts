// The prompt templates (`PromptConfig`): keys the server sends beyond the listed ones go back unchanged.
import { ref } from 'vue'
import { apiRequest, jsonPut } from '@/core/request'
import { failureMessage, showSettingsResult } from '../saveStatus'
import { useSnapshot } from '../useSnapshot'
import { PROMPT_KEYS, promptKeyToShow } from './promptKeys'

interface PromptAnswer {
  config?: { prompts?: Record<string, string> }
}

function promptsOf(answer: PromptAnswer | undefined): Record<string, string> {
  const prompts = answer?.config?.prompts
  return typeof prompts === 'object' && prompts !== null ? { ...prompts } : {}
}

export function usePrompts() {
  const prompts = ref<Record<string, string>>({})
  const selectedKey = ref<string>(PROMPT_KEYS[0].value)
  const saving = ref(false)
  const { dirty, take } = useSnapshot(() => ({ prompts: prompts.value }))

  async function load(): Promise<void> {
    try {
      prompts.value = promptsOf(await apiRequest<PromptAnswer>('/config/prompts'))
      selectedKey.value = promptKeyToShow(prompts.value, selectedKey.value)
      take()
    } catch {
      // The map keeps what it holds.
    }
  }

  async function save(): Promise<void> {
    if (saving.value) return
    saving.value = true
    try {
      prompts.value = promptsOf(await apiRequest<PromptAnswer>('/config/prompts', jsonPut({ prompts: prompts.value })))
      take()
      showSettingsResult(true, '保存成功')
    } catch (failure) {
      showSettingsResult(false, '保存失败', failureMessage(failure))
    } finally {
      saving.value = false
    }
  }

  return { prompts, selectedKey, saving, dirty, load, save }
}
