// What the task data takes on the server's disk, and the cleanup failures a test asks the next
// reset to report.
import type { SimState } from './state'
import { isRunningStatus, taskQueueOf } from './taskQueue'

/** Roughly what the worker's caches hold per finished task; reported as freed by a reset. */
export const CACHE_BYTES_PER_TASK = 3_276_800
const LOG_BYTES_PER_ENTRY = 512
const DATABASE_BASE_BYTES = 1_048_576
const DATABASE_BYTES_PER_TASK = 2048

export interface StorageUsageEntry {
  key: string
  label: string
  path: string
  bytes: number
  approx: boolean
}

export interface CleanupFailure {
  target: string
  path?: string
  detail: string
}

export function finishedTaskCount(state: SimState): number {
  return taskQueueOf(state)
    .all()
    .filter((task) => !isRunningStatus(task.status) && task.status !== 'pending').length
}

export function storageUsage(state: SimState): StorageUsageEntry[] {
  const tasks = taskQueueOf(state).all()
  const logEntries = tasks.reduce((sum, task) => sum + taskQueueOf(state).logsOf(task.id).length, 0)
  return [
    {
      key: 'task_cache',
      label: '任务缓存',
      path: 'data/cache/tasks',
      bytes: finishedTaskCount(state) * CACHE_BYTES_PER_TASK,
      approx: true,
    },
    { key: 'task_logs', label: '任务日志', path: 'data/logs/tasks', bytes: logEntries * LOG_BYTES_PER_ENTRY, approx: false },
    {
      key: 'task_database',
      label: '任务数据库（不会删除）',
      path: 'data/kovra.db',
      bytes: DATABASE_BASE_BYTES + tasks.length * DATABASE_BYTES_PER_TASK,
      approx: false,
    },
  ]
}

/** Failure lists for the coming resets, first one first; each reset takes one. */
export function plannedResetFailures(state: SimState): CleanupFailure[][] {
  return state.resource('planned-reset-failures', () => [] as CleanupFailure[][])
}
