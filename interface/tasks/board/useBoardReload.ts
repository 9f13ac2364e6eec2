// Keeps the board fresh: one reload at a time, a 3000 ms poll while the window is
// visible, and the 1000 ms clock elapsed times are computed against.
import { onBeforeUnmount, onMounted, ref } from 'vue'
import { useBackendStore } from '@/core/backend'
import { apiRequest, requestTimeoutError } from '@/core/request'
import { useTasksStore } from '@/stores/tasks/store'

export const POLL_INTERVAL_MS = 3000
export const CLOCK_INTERVAL_MS = 1000
/** A reload that has not finished by then is abandoned, so the next poll can start afresh. */
export const RELOAD_TIMEOUT_MS = 10000

interface DevelopmentAnswer {
  config?: { task_log_collection_enabled?: unknown } | null
}

async function readLogCollectionFlag(signal: AbortSignal): Promise<boolean> {
  try {
    const answer = await apiRequest<DevelopmentAnswer>('/config/development', { signal })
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

  /**
   * Single-flight: a reload asked while one runs gets the running one. Each reload is bounded,
   * so one request the server never answers cannot keep the next reloads from starting.
   */
  function reload(options: { silent?: boolean } = {}): Promise<void> {
    if (running) return running
    const controller = new AbortController()
    const { signal } = controller
    let timer: ReturnType<typeof setTimeout> | undefined
    const abandoned = new Promise<void>((resolve) => {
      timer = setTimeout(() => {
        controller.abort(requestTimeoutError(RELOAD_TIMEOUT_MS))
        resolve()
      }, RELOAD_TIMEOUT_MS)
    })
    // Failed reloads stay quiet here; the store's `error` becomes the queue notice.
    const work = Promise.all([
      tasks.refresh({ silent: options.silent ?? true, signal }).catch(() => undefined),
      backend.refreshWorkerStatus({ signal }).catch(() => undefined),
      readLogCollectionFlag(signal).then((enabled) => {
        logCollectionEnabled.value = enabled
      }),
    ])
    running = Promise.race([work.then(() => undefined), abandoned]).finally(() => {
      clearTimeout(timer)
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
