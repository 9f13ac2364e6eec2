// The store's task list as plain objects for the board's hot paths (filter, sort, rows).
// Reading thousands of tasks field by field through reactive proxies costs whole frames;
// the store replaces a task's object on every change and never edits one in place, so
// following the list's entries is enough to see every change.
import { toRaw } from 'vue'
import type { TaskRecord } from '../taskRecord'

function noop(): void {}

export function trackedTaskList(list: readonly TaskRecord[]): readonly TaskRecord[] {
  // forEach on a reactive array follows every entry and the length at once.
  list.forEach(noop)
  return toRaw(list)
}
