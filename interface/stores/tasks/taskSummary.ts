// Today's counts of the task list, kept up to date by the records an update replaces instead of
// counting thousands of tasks again for each of the many updates a second.
import { replacedRecords } from './replacedRecords'
import { isCompletedStatus, type TaskRecord } from './taskRecord'

export interface TaskSummary {
  queued: number
  running: number
  completed: number
  failed: number
  total: number
}

type CountedKind = Exclude<keyof TaskSummary, 'total'>

function kindOf(status: unknown): CountedKind | null {
  if (status === 'pending') return 'queued'
  if (status === 'processing' || status === 'debugging') return 'running'
  if (isCompletedStatus(status)) return 'completed'
  if (status === 'failed') return 'failed'
  return null
}

export function countTasks(list: readonly TaskRecord[]): TaskSummary {
  const counts: TaskSummary = { queued: 0, running: 0, completed: 0, failed: 0, total: list.length }
  for (const { status } of list) {
    const kind = kindOf(status)
    if (kind) counts[kind] += 1
  }
  return counts
}

/** Counts `list`, from the last counts when `list` differs from the last counted list by replaced records only. */
export class TaskSummaryKeeper {
  private counted: { list: readonly TaskRecord[]; counts: TaskSummary } | null = null

  summaryOf(list: readonly TaskRecord[]): TaskSummary {
    const last = this.counted
    const replaced = last ? replacedRecords(last.list, list) : null
    let counts: TaskSummary
    if (last && replaced) {
      counts = { ...last.counts }
      for (const [before, after] of replaced) {
        const removed = kindOf(before.status)
        const added = kindOf(after.status)
        if (removed) counts[removed] -= 1
        if (added) counts[added] += 1
      }
    } else {
      counts = countTasks(list)
    }
    this.counted = { list, counts }
    return counts
  }
}
