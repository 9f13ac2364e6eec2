// Retry, cancel or delete many tasks at once: a confirmation stating the count, a few requests
// at a time with progress, and a summary of what failed and why.
import { computed, ref, shallowRef } from 'vue'
import { settleWithLimit } from '@/core/limitedParallel'
import { useToastStore } from '@/ui/toast'
import { useTasksStore } from '@/stores/tasks/store'
import type { TaskRecord } from '@/stores/tasks/taskRecord'
import { BULK_ACTION_LABELS, bulkConfirmLabel, bulkConfirmQuestion, type BulkAction, type BulkFailure } from './bulkActions'
import { failureText } from './failureText'

/** Requests in flight at once: enough to be quick, few enough not to crowd the server's queue. */
export const BULK_PARALLEL_REQUESTS = 4
export const BULK_STOPPED_REASON = '已停止，未执行'

export interface BulkSummary {
  action: BulkAction
  succeeded: number
  failures: BulkFailure[]
}

class StoppedBeforeStart extends Error {}

export function useBulkActions(options: {
  cancellingIds: Set<number>
  closeEditorFor: (id: number) => void
  /** Told the ids that were acted on, so the selection can drop them. */
  onDone: (succeededIds: number[]) => void
}) {
  const tasks = useTasksStore()
  const toast = useToastStore()
  const pending = shallowRef<{ action: BulkAction; targets: TaskRecord[] } | null>(null)
  const progress = ref<{ action: BulkAction; done: number; total: number } | null>(null)
  const summary = shallowRef<BulkSummary | null>(null)
  let stopRequested = false

  const question = computed(() => (pending.value ? bulkConfirmQuestion(pending.value.action, pending.value.targets.length) : ''))
  const confirmLabel = computed(() => (pending.value ? bulkConfirmLabel(pending.value.action, pending.value.targets.length) : ''))

  function ask(action: BulkAction, targets: TaskRecord[]): void {
    if (targets.length === 0 || progress.value) return
    pending.value = { action, targets }
  }

  function dismiss(): void {
    pending.value = null
  }

  async function actOn(action: BulkAction, task: TaskRecord): Promise<void> {
    if (stopRequested) throw new StoppedBeforeStart()
    if (action === 'retry') {
      await tasks.retryTask(task.id)
    } else if (action === 'delete') {
      await tasks.deleteTask(task.id)
      options.closeEditorFor(task.id)
    } else {
      options.cancellingIds.add(task.id)
      try {
        await tasks.cancelTask(task.id)
      } finally {
        options.cancellingIds.delete(task.id)
      }
    }
  }

  async function confirm(): Promise<void> {
    const job = pending.value
    if (!job || progress.value) return
    pending.value = null
    stopRequested = false
    const { action, targets } = job
    progress.value = { action, done: 0, total: targets.length }
    const results = await settleWithLimit(targets, BULK_PARALLEL_REQUESTS, async (task) => {
      try {
        await actOn(action, task)
      } finally {
        if (progress.value) progress.value.done += 1
      }
    })
    progress.value = null
    const failures: BulkFailure[] = []
    const succeededIds: number[] = []
    results.forEach((result, index) => {
      const task = targets[index]
      if (result.status === 'fulfilled') succeededIds.push(task.id)
      else {
        const reason = result.reason instanceof StoppedBeforeStart ? BULK_STOPPED_REASON : failureText(result.reason)
        failures.push({ id: task.id, reason })
      }
    })
    options.onDone(succeededIds)
    if (failures.length > 0) summary.value = { action, succeeded: succeededIds.length, failures }
    else toast.show({ tone: 'success', text: `已${BULK_ACTION_LABELS[action]} ${succeededIds.length} 个任务`, duration: 3000 })
  }

  /** Lets the requests in flight finish and starts no more. */
  function stop(): void {
    stopRequested = true
  }

  return { pending, question, confirmLabel, progress, summary, ask, dismiss, confirm, stop }
}
