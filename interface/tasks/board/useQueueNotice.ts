// Shows the queue notice as a toast whenever its inputs change, at most once per 30 s.
import { computed, watch, type Ref } from 'vue'
import { useBackendStore } from '@/core/backend'
import { useToastStore } from '@/ui/toast'
import { useTasksStore } from '@/stores/tasks/store'
import { createNoticeGate, NOTICE_DURATION_MS, queueNotice, type QueueNoticeInputs } from './queueNotice'

/**
 * `shown`: the board's page is on screen; a hidden page leaves the toast to the page shown.
 * `queuedCount`: the store summary's queued count.
 */
export function useQueueNotice(shown: Readonly<Ref<boolean>>, queuedCount: () => number): void {
  const tasks = useTasksStore()
  const backend = useBackendStore()
  const toast = useToastStore()
  const passes = createNoticeGate()

  const inputs = computed<QueueNoticeInputs>(() => ({
    storeError: tasks.error,
    status: backend.status,
    realtimeStatus: backend.realtimeStatus,
    workerState: backend.workerState,
    queuedCount: queuedCount(),
  }))

  watch(
    [() => JSON.stringify(inputs.value), shown],
    () => {
      if (!shown.value) return
      const notice = queueNotice(inputs.value)
      if (!notice || !passes(Date.now())) return
      toast.show({ tone: notice.tone, text: notice.text, detail: notice.detail, duration: NOTICE_DURATION_MS })
    },
    { immediate: true },
  )
}
