// The full-load merge: the server's list in the server's order, except that a local copy
// newer than the answered one survives (an event may have overtaken the list answer).
import { taskVersion, type TaskRecord } from './taskRecord'

/**
 * Answers `local` itself when the merge would change nothing (same records, same order), so a
 * reload that brings nothing new does not make the board filter, sort and redraw 5,000 tasks.
 * Records are never changed in place, so an unchanged task is the very same object.
 */
export function mergeTaskList(local: readonly TaskRecord[], answer: readonly TaskRecord[]): TaskRecord[] {
  const localById = new Map<number, TaskRecord>()
  for (const task of local) localById.set(task.id, task)
  let unchanged = answer.length === local.length
  const merged = answer.map((task, index) => {
    const kept = localById.get(task.id)
    const chosen = kept && kept !== task && taskVersion(task) < taskVersion(kept) ? kept : task
    if (chosen !== local[index]) unchanged = false
    return chosen
  })
  return unchanged ? (local as TaskRecord[]) : merged
}
