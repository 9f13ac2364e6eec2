// The export settings of the AI variation images, through the `ai-image` store.
import { ref } from 'vue'
import { useAiImageStore } from '@/stores/ai-image/store'
import { failureMessage, showSettingsResult } from '../saveStatus'
import { useSnapshot } from '../useSnapshot'
import { exportFormOf, exportRecordOf, type AiImageExportForm } from './exportForm'

export function useExportSettings() {
  const aiImage = useAiImageStore()
  const form = ref<AiImageExportForm>(exportFormOf(null))
  const saving = ref(false)
  const effective = ref<unknown>(null)
  const { dirty, take } = useSnapshot(() => exportRecordOf(form.value))

  async function load(): Promise<void> {
    try {
      const answer = await aiImage.loadConfig()
      form.value = exportFormOf(answer?.config)
      effective.value = answer?.effective ?? null
      take()
    } catch {
      effective.value = null
    }
  }

  async function save(): Promise<void> {
    if (saving.value) return
    saving.value = true
    try {
      const answer = await aiImage.saveConfig(exportRecordOf(form.value))
      form.value = exportFormOf(answer?.config)
      effective.value = answer?.effective ?? null
      take()
      showSettingsResult(true, '保存成功')
    } catch (failure) {
      showSettingsResult(false, '保存失败', failureMessage(failure))
    } finally {
      saving.value = false
    }
  }

  return { form, saving, dirty, load, save }
}
