// What changed between two versions of the task list. Records are replaced, never changed in
// place, so a slot holding the very same object is unchanged: a realtime update shows as one
// slot of a list of the same length holding another record.

/**
 * The slots of `after` that hold another record than the same slot of `before`, as
 * [record before, record after]; null when the lengths differ (records may have moved).
 */
export function replacedRecords<T>(before: readonly T[], after: readonly T[]): Array<[T, T]> | null {
  if (before.length !== after.length) return null
  const replaced: Array<[T, T]> = []
  for (let index = 0; index < after.length; index += 1) {
    if (after[index] !== before[index]) replaced.push([before[index], after[index]])
  }
  return replaced
}
