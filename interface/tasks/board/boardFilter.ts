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

/** Changed records beyond which the whole list is filtered and sorted again. */
const MOST_PATCHED = 32

/** Where a task with `id` goes in a list ordered newest first; -1 when an equal id stands next to it. */
function placeFor<T extends TaskRecord>(list: readonly T[], id: number): number {
  let low = 0
  let high = list.length
  while (low < high) {
    const middle = (low + high) >> 1
    if (list[middle].id > id) low = middle + 1
    else high = middle
  }
  // Among equal ids the order is the input's, which a patch does not know: the caller starts over.
  return list[low]?.id === id || list[low - 1]?.id === id ? -1 : low
}

/**
 * `filterAndSortTasks`, kept up to date for one filter: a list that differs from the last one by a
 * few replaced records, or by records put in front (what realtime updates do), is patched in place
 * of being filtered and sorted again. Same rows in the same order as the full recomputation.
 */
export function boardListKeeper<T extends TaskRecord>(): (tasks: readonly T[], filter: BoardFilter) => T[] {
  let lastInput: readonly T[] | null = null
  let lastFilter: BoardFilter | null = null
  let lastOutput: T[] = []

  function patched(tasks: readonly T[], filter: BoardFilter): T[] | null {
    const before = lastInput
    if (!before || filter !== lastFilter || tasks.length < before.length) return null
    const added = tasks.length - before.length
    if (added > MOST_PATCHED) return null
    const changes: Array<[T | null, T]> = []
    for (let index = 0; index < added; index += 1) changes.push([null, tasks[index]])
    for (let index = 0; index < before.length; index += 1) {
      const now = tasks[index + added]
      const was = before[index]
      if (now === was) continue
      if (now.id !== was.id || changes.length >= MOST_PATCHED) return null
      changes.push([was, now])
    }
    const output = lastOutput.slice()
    for (const [was, now] of changes) {
      if (was) {
        const at = output.indexOf(was, Math.max(0, placeFor(output, was.id + 0.5)))
        if (at >= 0) output.splice(at, 1)
      }
      if (!matchesFilter(now, filter)) continue
      const at = placeFor(output, now.id)
      if (at < 0) return null
      output.splice(at, 0, now)
    }
    return output
  }

  return (tasks, filter) => {
    lastOutput = patched(tasks, filter) ?? filterAndSortTasks(tasks, filter)
    lastInput = tasks
    lastFilter = filter
    return lastOutput
  }
}
