// The full-load merge: the server's list in the server's order, except that a local copy
// newer than the answered one survives (an event may have overtaken the list answer), and so
// do the changes of events that arrived while the answer was on its way.
import type { TaskChangesSince } from './eventsDuringLoads'
import { taskVersion, type TaskRecord } from './taskRecord'

const NO_CHANGES: TaskChangesSince = { touched: new Set(), removed: new Set() }

/**
 * Answers `local` itself when the merge would change nothing (same records, same order), so a
 * reload that brings nothing new does not make the board filter, sort and redraw 5,000 tasks.
 * Records are never changed in place, so an unchanged task is the very same object.
 *
 * `during`: tasks events touched or removed after the load began. A touched task the answer
 * lacks was created after the answer was built and stays (in front, where new tasks go); a
 * removed task the answer still lists is left out.
 */
export function mergeTaskList(local: readonly TaskRecord[], answer: readonly TaskRecord[], during = NO_CHANGES): TaskRecord[] {
  const localById = new Map<number, TaskRecord>()
  for (const task of local) localById.set(task.id, task)
  // Nearly every reload meets no event on its way: then nothing local is kept beyond the answer.
  const answered = during.touched.size > 0 ? new Set(answer.map((task) => task.id)) : null
  const merged = answered ? local.filter((task) => during.touched.has(task.id) && !answered.has(task.id)) : []
  for (const task of answer) {
    if (during.removed.has(task.id)) continue
    const kept = localById.get(task.id)
    merged.push(kept && kept !== task && taskVersion(task) < taskVersion(kept) ? kept : task)
  }
  const unchanged = merged.length === local.length && merged.every((task, index) => task === local[index])
  return unchanged ? (local as TaskRecord[]) : merged
}
