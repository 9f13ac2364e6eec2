// Today's counts of the task list, kept up to date by the one record an event replaces instead
// of counting thousands of tasks again for each of the many updates a second.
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

/** One record of a list replaced by another: `before` became `after`. */
export interface Replacement {
  before: readonly TaskRecord[]
  after: readonly TaskRecord[]
  removed: TaskRecord
  added: TaskRecord
}

/** Counts `list`, from the last counts when `list` is the last counted list with one record replaced. */
export class TaskSummaryKeeper {
  private counted: { list: readonly TaskRecord[]; counts: TaskSummary } | null = null

  summaryOf(list: readonly TaskRecord[], replacement: Replacement | null): TaskSummary {
    const last = this.counted
    let counts: TaskSummary
    if (last && replacement && replacement.after === list && replacement.before === last.list) {
      counts = { ...last.counts }
      const removed = kindOf(replacement.removed.status)
      const added = kindOf(replacement.added.status)
      if (removed) counts[removed] -= 1
      if (added) counts[added] += 1
    } else {
      counts = countTasks(list)
    }
    this.counted = { list, counts }
    return counts
  }
}
