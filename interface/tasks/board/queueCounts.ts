// The counts the board's footer capsule and queue notice show: the store's summary rule
// computed over the plain task list, so a task update does not re-read every task through
// reactive proxies.
import type { TaskRecord } from '../taskRecord'

export interface QueueCounts {
  /** Running (`processing`, `debugging`) plus queued (`pending`); `waiting` is not counted. */
  inProgress: number
  queued: number
  failed: number
}

export function queueCounts(tasks: readonly TaskRecord[]): QueueCounts {
  const counts: QueueCounts = { inProgress: 0, queued: 0, failed: 0 }
  for (const { status } of tasks) {
    if (status === 'pending') {
      counts.queued += 1
      counts.inProgress += 1
    } else if (status === 'processing' || status === 'debugging') counts.inProgress += 1
    else if (status === 'failed') counts.failed += 1
  }
  return counts
}
