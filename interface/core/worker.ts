// Worker status as the client reads it, and operator queue control.
import { computed, ref, shallowRef, type Ref } from 'vue'
import { apiRequest, type RequestOptions } from './request'

export type WorkerState = 'starting' | 'running' | 'paused' | 'stopping' | 'stopped' | 'unknown'

export interface WorkerStatusRecord {
  state?: unknown
  control?: { paused?: unknown; [field: string]: unknown } | null
  runner?: { current_task_id?: unknown; current_task_ids?: unknown; [field: string]: unknown } | null
  [field: string]: unknown
}

export const QUEUE_CONTROL_REFUSED = '只有管理员可以控制机器人'

const KNOWN_STATES = new Set<WorkerState>(['starting', 'running', 'paused', 'stopping', 'stopped'])

export function workerStateOf(record: WorkerStatusRecord | null | undefined): WorkerState {
  const state = record?.state
  return typeof state === 'string' && KNOWN_STATES.has(state as WorkerState) ? (state as WorkerState) : 'unknown'
}

export function isWorkerPaused(record: WorkerStatusRecord | null | undefined): boolean {
  return record?.control?.paused === true || workerStateOf(record) === 'paused'
}

export function currentTaskIdOf(record: WorkerStatusRecord | null | undefined): number | null {
  const runner = record?.runner
  if (!runner) return null
  let value = runner.current_task_id
  if (value === undefined || value === null) {
    value = Array.isArray(runner.current_task_ids) ? runner.current_task_ids[0] : undefined
  }
  if (value === undefined || value === null || value === '') return null
  if (typeof value === 'number') return value
  const number = Number(value)
  return Number.isFinite(number) ? number : null
}

/** The worker members of the `backend` store. */
export function useWorkerStatus(isAdmin: Ref<boolean>) {
  const workerStatus = shallowRef<WorkerStatusRecord | null>(null)
  const queueControlPending = ref(false)
  const workerState = computed(() => workerStateOf(workerStatus.value))
  const workerPaused = computed(() => isWorkerPaused(workerStatus.value))
  const currentTaskId = computed(() => currentTaskIdOf(workerStatus.value))

  /** Accepts a record from the server; one in an unknown state leaves the last status in place. */
  function setWorkerStatus(record: WorkerStatusRecord | null | undefined): void {
    if (record && workerStateOf(record) !== 'unknown') workerStatus.value = record
  }

  async function refreshWorkerStatus(options: Pick<RequestOptions, 'signal'> = {}): Promise<WorkerStatusRecord> {
    const record = await apiRequest<WorkerStatusRecord>('/worker/status', { signal: options.signal })
    setWorkerStatus(record)
    return record
  }

  async function controlQueue(action: 'pause' | 'resume'): Promise<WorkerStatusRecord> {
    if (!isAdmin.value) {
      queueControlPending.value = false
      throw new Error(QUEUE_CONTROL_REFUSED)
    }
    queueControlPending.value = true
    try {
      const record = await apiRequest<WorkerStatusRecord>(`/queue/${action}`, { method: 'POST' })
      setWorkerStatus(record)
      return record
    } finally {
      queueControlPending.value = false
    }
  }

  return {
    workerStatus,
    workerState,
    workerPaused,
    currentTaskId,
    queueControlPending,
    setWorkerStatus,
    refreshWorkerStatus,
    pauseQueue: () => controlQueue('pause'),
    resumeQueue: () => controlQueue('resume'),
  }
}
