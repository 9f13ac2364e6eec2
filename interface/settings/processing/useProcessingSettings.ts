// The server's processing configuration as the operator edits it: saved with the footer button,
// except the smart-crop switch, which saves at once (together with any pending edit).
import { ref } from 'vue'
import { useProcessingStore } from '@/stores/processing/store'
import { failureMessage, showSettingsResult } from '../saveStatus'
import { useSnapshot } from '../useSnapshot'
import { configOf, formOf, snapshotRecord, type ProcessingForm } from './processingForm'

export function useProcessingSettings() {
  const processing = useProcessingStore()
  const form = ref<ProcessingForm>(formOf())
  const saving = ref(false)
  const { dirty, take } = useSnapshot(() => snapshotRecord(form.value))

  /** Why the last load failed; the form is then not the server's and is not shown. */
  const loadError = ref('')
  /** A load has succeeded: the form holds the server's configuration (with any edits since). */
  const loaded = ref(false)
  const loading = ref(false)

  async function load(): Promise<void> {
    loading.value = true
    loadError.value = ''
    try {
      form.value = formOf(await processing.loadConfig())
      take()
      loaded.value = true
    } catch (failure) {
      loadError.value = failureMessage(failure, '素材处理设置加载失败')
    } finally {
      loading.value = false
    }
  }

  /** Saves the whole form; throws with the name of an empty number field. */
  async function send(): Promise<void> {
    const read = configOf(form.value)
    if ('missing' in read) throw new Error(`请填写「${read.missing}」`)
    form.value = formOf(await processing.saveConfig(read.config))
    take()
  }

  async function save(): Promise<void> {
    // A form that never loaded would send the defaults over the server's configuration.
    if (saving.value || !loaded.value) return
    saving.value = true
    try {
      await send()
      showSettingsResult(true, '保存成功')
    } catch (failure) {
      showSettingsResult(false, '保存失败', failureMessage(failure))
    } finally {
      saving.value = false
    }
  }

  async function toggleSmartCrop(): Promise<void> {
    if (saving.value || !loaded.value) return
    const previous = form.value.smart_crop_enabled
    form.value.smart_crop_enabled = !previous
    saving.value = true
    try {
      await send()
      showSettingsResult(true, '素材处理设置已更新')
    } catch (failure) {
      form.value.smart_crop_enabled = previous
      showSettingsResult(false, '素材处理设置保存失败', failureMessage(failure))
    } finally {
      saving.value = false
    }
  }

  return { form, saving, dirty, loadError, loaded, loading, load, save, toggleSmartCrop }
}
