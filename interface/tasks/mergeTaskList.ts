// The full-load merge: the server's list in the server's order, except that a local copy
// newer than the answered one survives (an event may have overtaken the list answer).
import { taskVersion, type TaskRecord } from './taskRecord'

export function mergeTaskList(local: readonly TaskRecord[], answer: readonly TaskRecord[]): TaskRecord[] {
  const localById = new Map<number, TaskRecord>()
  for (const task of local) localById.set(task.id, task)
  return answer.map((task) => {
    const kept = localById.get(task.id)
    return kept && taskVersion(task) < taskVersion(kept) ? kept : task
  })
}
