// Retry, cancel (with the cancelling set) and delete, and the error dialog they report to.
import { reactive, ref } from 'vue'
import { useTasksStore } from '@/stores/tasks/store'
import type { TaskRecord } from '@/stores/tasks/taskRecord'
import { failureText } from './failureText'

export interface ErrorDialogState {
  title: string
  detail: string
}

export function useTaskActions(options: { reload: () => Promise<void>; closeEditorFor: (id: number) => void }) {
  const tasks = useTasksStore()
  const errorDialog = ref<ErrorDialogState | null>(null)
  const cancellingIds = reactive(new Set<number>())
  const cancelCandidate = ref<TaskRecord | null>(null)
  const deleteCandidate = ref<TaskRecord | null>(null)
  const deleting = ref(false)
  const deleteError = ref('')

  async function retry(task: TaskRecord): Promise<void> {
    try {
      await tasks.retryTask(task.id)
    } catch (failure) {
      errorDialog.value = { title: '重试失败', detail: failureText(failure) }
    }
  }

  async function confirmCancel(): Promise<void> {
    const task = cancelCandidate.value
    if (!task || cancellingIds.has(task.id)) return
    cancellingIds.add(task.id)
    cancelCandidate.value = null
    try {
      await tasks.cancelTask(task.id)
    } catch (failure) {
      errorDialog.value = { title: task.status === 'debugging' ? '强制关闭失败' : '取消运行失败', detail: failureText(failure) }
      void options.reload()
    } finally {
      cancellingIds.delete(task.id)
    }
  }

  function askDelete(task: TaskRecord): void {
    deleteCandidate.value = task
    deleteError.value = ''
  }

  function dismissDelete(): void {
    if (!deleting.value) deleteCandidate.value = null
  }

  async function confirmDelete(): Promise<void> {
    const task = deleteCandidate.value
    if (!task || deleting.value) return
    deleting.value = true
    deleteError.value = ''
    try {
      await tasks.deleteTask(task.id)
      options.closeEditorFor(task.id)
      deleteCandidate.value = null
    } catch (failure) {
      // The confirmation stays open so the user can try again; say why it failed.
      deleteError.value = failureText(failure)
    } finally {
      deleting.value = false
    }
  }

  return {
    errorDialog,
    cancellingIds,
    cancelCandidate,
    deleteCandidate,
    deleting,
    deleteError,
    retry,
    confirmCancel,
    askDelete,
    dismissDelete,
    confirmDelete,
  }
}
