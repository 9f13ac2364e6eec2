// Which tasks each filter of the board shows, and their order.
import type { TaskRecord } from '@/stores/tasks/taskRecord'

export type BoardFilter = 'all' | 'active' | 'completed' | 'failed'

const FILTER_STATUSES: Record<Exclude<BoardFilter, 'all'>, readonly string[]> = {
  active: ['processing', 'debugging', 'pending', 'waiting'],
  completed: ['completed', 'success'],
  // A debugging run failed but still holds its browser, so it is both active and failed.
  failed: ['failed', 'cancelled', 'debugging'],
}

export function matchesFilter(task: TaskRecord, filter: BoardFilter): boolean {
  return filter === 'all' || FILTER_STATUSES[filter].includes(task.status ?? '')
}

/** Filtered tasks, newest (largest id) first. */
export function filterAndSortTasks<T extends TaskRecord>(tasks: readonly T[], filter: BoardFilter): T[] {
  return tasks.filter((task) => matchesFilter(task, filter)).sort((a, b) => b.id - a.id)
}
