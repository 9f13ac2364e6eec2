// The log dialog: loads a task's log, shows it as text and copies it.
import { computed, onBeforeUnmount, ref, type Ref } from 'vue'
import { errorMessageOf } from '@/core/request'
import { useTasksStore } from '@/stores/tasks/store'
import type { TaskRecord } from '@/stores/tasks/taskRecord'
import { taskLogText, type LogEntryFields } from './taskLogText'

export const COPIED_STATUS_MS = 1800

export function useTaskLogDialog(logCollectionEnabled: Ref<boolean>) {
  const tasks = useTasksStore()
  const task = ref<TaskRecord | null>(null)
  const entries = ref<LogEntryFields[]>([])
  const loading = ref(false)
  const error = ref('')
  const copyStatus = ref('')
  const text = computed(() => taskLogText(entries.value))
  let copyTimer: ReturnType<typeof setTimeout> | null = null

  function clearCopyStatus(): void {
    if (copyTimer !== null) clearTimeout(copyTimer)
    copyTimer = null
    copyStatus.value = ''
  }

  async function open(target: TaskRecord): Promise<void> {
    task.value = target
    entries.value = []
    error.value = ''
    clearCopyStatus()
    loading.value = true
    try {
      const answer = await tasks.loadTaskLogs(target.id)
      logCollectionEnabled.value = answer?.enabled === true
      entries.value = Array.isArray(answer?.logs) ? answer.logs : []
    } catch (failure) {
      error.value = errorMessageOf(failure, '日志加载失败')
    } finally {
      loading.value = false
    }
  }

  /** Refused while loading: the answer would land in a closed dialog. */
  function close(): void {
    if (loading.value) return
    task.value = null
    entries.value = []
    error.value = ''
    clearCopyStatus()
  }

  async function copyAll(): Promise<void> {
    clearCopyStatus()
    try {
      await navigator.clipboard.writeText(text.value)
      copyStatus.value = '已复制'
      copyTimer = setTimeout(() => {
        copyTimer = null
        copyStatus.value = ''
      }, COPIED_STATUS_MS)
    } catch {
      copyStatus.value = '复制失败'
    }
  }

  onBeforeUnmount(clearCopyStatus)

  return { task, entries, loading, error, copyStatus, text, open, close, copyAll }
}
