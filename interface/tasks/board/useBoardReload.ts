// Keeps the board fresh: one reload at a time, a 3000 ms poll while the window is
// visible, and the 1000 ms clock elapsed times are computed against.
import { onBeforeUnmount, onMounted, ref } from 'vue'
import { useBackendStore } from '@/core/backend'
import { apiRequest } from '@/core/request'
import { useTasksStore } from '../store'

export const POLL_INTERVAL_MS = 3000
export const CLOCK_INTERVAL_MS = 1000

interface DevelopmentAnswer {
  config?: { task_log_collection_enabled?: unknown } | null
}

async function readLogCollectionFlag(): Promise<boolean> {
  try {
    const answer = await apiRequest<DevelopmentAnswer>('/config/development')
    return answer?.config?.task_log_collection_enabled === true
  } catch {
    // A server without the development settings collects no logs.
    return false
  }
}

export function useBoardReload() {
  const tasks = useTasksStore()
  const backend = useBackendStore()
  const now = ref(Date.now())
  const logCollectionEnabled = ref(false)

  let running: Promise<void> | null = null
  let clockTimer: ReturnType<typeof setInterval> | null = null
  let pollTimer: ReturnType<typeof setInterval> | null = null
  let disposed = false

  /** Single-flight: a reload asked while one runs gets the running one. */
  function reload(options: { silent?: boolean } = {}): Promise<void> {
    if (running) return running
    running = (async () => {
      // Failed reloads stay quiet here; the store's `error` becomes the queue notice.
      await Promise.all([
        tasks.refresh({ silent: options.silent ?? true }).catch(() => undefined),
        backend.refreshWorkerStatus().catch(() => undefined),
        readLogCollectionFlag().then((enabled) => {
          logCollectionEnabled.value = enabled
        }),
      ])
    })().finally(() => {
      running = null
    })
    return running
  }

  function startPolling(): void {
    if (pollTimer === null && !disposed) pollTimer = setInterval(() => void reload(), POLL_INTERVAL_MS)
  }

  function stopPolling(): void {
    if (pollTimer !== null) clearInterval(pollTimer)
    pollTimer = null
  }

  function onVisibilityChange(): void {
    if (document.hidden) {
      stopPolling()
    } else if (clockTimer !== null) {
      void reload()
      startPolling()
    }
  }

  onMounted(() => {
    document.addEventListener('visibilitychange', onVisibilityChange)
    void reload({ silent: false }).then(() => {
      if (disposed) return
      now.value = Date.now()
      clockTimer = setInterval(() => (now.value = Date.now()), CLOCK_INTERVAL_MS)
      if (!document.hidden) startPolling()
    })
  })

  onBeforeUnmount(() => {
    disposed = true
    document.removeEventListener('visibilitychange', onVisibilityChange)
    stopPolling()
    if (clockTimer !== null) clearInterval(clockTimer)
    clockTimer = null
  })

  return { now, logCollectionEnabled, reload }
}
