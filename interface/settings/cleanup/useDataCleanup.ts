// Storage usage of the task data and the full reset of the queue, guarded by a typed word.
import { computed, ref } from 'vue'
import { apiRequest } from '@/core/request'
import { useTasksStore } from '@/stores/tasks/store'
import { useToastStore } from '@/ui/toast'
import { errorText } from '@/ui/widgets/loaders'
import { cleanupFailureText, resetSuccessDetail } from './byteSize'

export const CONFIRMATION_WORD = '重置'

export interface StorageUsageEntry {
  key: string
  label: string
  path: string
  bytes: number
  approx: boolean
}

export interface CleanupErrorDialog {
  title: string
  text: string
}

export function useDataCleanup() {
  const tasks = useTasksStore()
  const toast = useToastStore()
  const entries = ref<StorageUsageEntry[] | null>(null)
  const loading = ref(false)
  const resetting = ref(false)
  const confirmOpen = ref(false)
  const typed = ref('')
  const errorDialog = ref<CleanupErrorDialog | null>(null)
  // Exactly the word: a trailing blank does not confirm.
  const canConfirm = computed(() => typed.value === CONFIRMATION_WORD && !resetting.value)

  async function loadUsage(): Promise<void> {
    loading.value = true
    try {
      const answer = await apiRequest<{ entries?: unknown }>('/system/storage-usage')
      entries.value = Array.isArray(answer?.entries) ? (answer.entries as StorageUsageEntry[]) : []
    } catch (failure) {
      errorDialog.value = { title: '存储占用加载失败', text: errorText(failure) }
    } finally {
      loading.value = false
    }
  }

  function openConfirm(): void {
    typed.value = ''
    confirmOpen.value = true
  }

  function closeConfirm(): void {
    if (resetting.value) return
    confirmOpen.value = false
    typed.value = ''
  }

  async function reset(): Promise<void> {
    if (!canConfirm.value) return
    resetting.value = true
    try {
      const answer = await tasks.resetTaskQueue()
      confirmOpen.value = false
      typed.value = ''
      if (answer.complete) {
        toast.show({ tone: 'success', text: '完整重置成功', detail: resetSuccessDetail(answer), duration: 1800 })
      } else {
        errorDialog.value = { title: '重置未完全完成', text: cleanupFailureText(answer.cleanup_failures) }
      }
      void loadUsage()
    } catch (failure) {
      confirmOpen.value = false
      typed.value = ''
      errorDialog.value = { title: '完整重置失败', text: errorText(failure) }
    } finally {
      resetting.value = false
    }
  }

  return { entries, loading, resetting, confirmOpen, typed, canConfirm, errorDialog, loadUsage, openConfirm, closeConfirm, reset }
}
