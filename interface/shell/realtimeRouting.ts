// Hands each realtime event of the server to the store it concerns.
import { onBeforeUnmount, onMounted } from 'vue'
import { useBackendStore } from '@/core/backend'
import { useTasksStore } from '@/stores/tasks/store'
import { useProcessingStore } from '@/stores/processing/store'
import type { TaskRecord } from '@/stores/tasks/taskRecord'
import type { ProcessingJob } from '@/stores/processing/processingRecords'
import type { WorkerStatusRecord } from '@/core/worker'
import type { RealtimeEvent } from '@/core/realtime'
import { reloadAllSettings } from '@/ui/settingsReloaders'

const ignore = () => undefined

function payloadOf(event: RealtimeEvent): Record<string, unknown> | null {
  return typeof event.payload === 'object' && event.payload !== null ? (event.payload as Record<string, unknown>) : null
}

export function useRealtimeRouting(): void {
  const backend = useBackendStore()
  const tasks = useTasksStore()
  const processing = useProcessingStore()

  function route(event: RealtimeEvent): void {
    switch (event.type) {
      case 'realtime.synced':
        void backend.loadCustomerFeatureGates().catch(ignore)
        void backend.refreshWorkerStatus().catch(ignore)
        void tasks.refresh().catch(ignore)
        // Job updates sent while the channel was away are lost: read the shown job again.
        void processing.refreshCurrentJob().catch(ignore)
        return
      case 'customer_features.updated':
        void backend.loadCustomerFeatureGates().catch(ignore)
        return
      case 'publish_settings.updated':
        void reloadAllSettings().catch(ignore)
        return
      case 'tasks.cleared':
        void tasks.refresh().catch(ignore)
        return
    }
    const payload = payloadOf(event)
    if (!payload) return
    switch (event.type) {
      case 'task.created':
      case 'task.updated':
        if (payload.task && tasks.applyRealtimeTask(payload.task as TaskRecord)) void tasks.refreshDashboard().catch(ignore)
        return
      case 'task.deleted':
        if (typeof payload.task_id === 'number') tasks.removeRealtimeTask(payload.task_id)
        return
      case 'processing.updated':
        if (payload.job) processing.applyRealtimeJob(payload.job as ProcessingJob)
        return
      case 'worker.status':
        if (payload.worker) backend.setWorkerStatus(payload.worker as WorkerStatusRecord)
        return
    }
  }

  let unsubscribe: (() => void) | null = null
  onMounted(() => {
    unsubscribe = backend.onEvent(route)
  })
  onBeforeUnmount(() => unsubscribe?.())
}
