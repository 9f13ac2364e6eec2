// What every settings panel shares: the footer status item, when the save button shows, and the
// result toast.
import { computed, toValue, type MaybeRefOrGetter } from 'vue'
import { AlertCircle, LoaderCircle } from 'lucide-vue-next'
import type { FooterStatusItem } from '@/ui/widgets/FooterStatusCapsule.vue'
import { useToastStore } from '@/ui/toast'

export const SETTINGS_STATUS_KEY = 'settings-status'

export interface SaveStatusInputs {
  loading?: MaybeRefOrGetter<boolean>
  saving?: MaybeRefOrGetter<boolean>
  dirty?: MaybeRefOrGetter<boolean>
}

/** The status item for a state, or null when there is nothing to say. */
export function settingsStatusItem(loading: boolean, saving: boolean, dirty: boolean): FooterStatusItem | null {
  if (loading) return { key: SETTINGS_STATUS_KEY, label: '加载中', icon: LoaderCircle, tone: 'active', spinning: true }
  if (saving) return { key: SETTINGS_STATUS_KEY, label: '保存中', icon: LoaderCircle, tone: 'active', spinning: true }
  if (dirty) return { key: SETTINGS_STATUS_KEY, label: '有未保存', icon: AlertCircle, tone: 'danger' }
  return null
}

export function settingsSaveStatus(inputs: SaveStatusInputs = {}) {
  const loading = computed(() => toValue(inputs.loading) === true)
  const saving = computed(() => toValue(inputs.saving) === true)
  const dirty = computed(() => toValue(inputs.dirty) === true)
  const activeSaveVisible = computed(() => !loading.value && dirty.value)
  const activeSettingsStatusItem = computed(() => settingsStatusItem(loading.value, saving.value, dirty.value))
  const activeSettingsFooterItems = computed<FooterStatusItem[]>(() =>
    activeSettingsStatusItem.value ? [activeSettingsStatusItem.value] : [],
  )
  return { activeSaveVisible, activeSettingsStatusItem, activeSettingsFooterItems }
}

export function showSettingsResult(ok: boolean, text: string, detail = ''): void {
  useToastStore().show({ tone: ok ? 'success' : 'danger', text, detail, duration: ok ? 1400 : 2200 })
}

/** The failure's own message, or the given fallback. */
export function failureMessage(failure: unknown, fallback = '请稍后重试'): string {
  return failure instanceof Error && failure.message.trim() ? failure.message : fallback
}
