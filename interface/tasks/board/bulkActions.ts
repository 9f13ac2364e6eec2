// Which selected tasks each bulk action applies to: exactly those whose row menu allows it.
import type { TaskRecord } from '@/stores/tasks/taskRecord'
import { rowMenuEntries } from './rowMenuEntries'

export type BulkAction = 'retry' | 'cancel' | 'delete'
export const BULK_ACTIONS: readonly BulkAction[] = ['retry', 'cancel', 'delete']

export const BULK_ACTION_LABELS: Record<BulkAction, string> = { retry: '重试', cancel: '取消', delete: '删除' }

export function bulkActionAllows(task: TaskRecord, action: BulkAction, cancelling: boolean): boolean {
  return rowMenuEntries(task, { logCollectionEnabled: false, cancelling }).some((entry) => entry.action === action && entry.enabled)
}

/** The selected tasks each action would act on, in the order given. */
export function bulkTargets(tasks: readonly TaskRecord[], cancellingIds: ReadonlySet<number>): Record<BulkAction, TaskRecord[]> {
  const targets: Record<BulkAction, TaskRecord[]> = { retry: [], cancel: [], delete: [] }
  for (const task of tasks) {
    for (const action of BULK_ACTIONS) if (bulkActionAllows(task, action, cancellingIds.has(task.id))) targets[action].push(task)
  }
  return targets
}

/** "重试 12 个任务？" */
export function bulkConfirmQuestion(action: BulkAction, count: number): string {
  return `${BULK_ACTION_LABELS[action]} ${count} 个任务？`
}

/** "确认重试 12 个任务" */
export function bulkConfirmLabel(action: BulkAction, count: number): string {
  return `确认${BULK_ACTION_LABELS[action]} ${count} 个任务`
}

export interface BulkFailure {
  id: number
  reason: string
}

/** Failures grouped by their reason, the most common first, so a summary reads as causes. */
export function groupFailures(failures: readonly BulkFailure[]): { reason: string; ids: number[] }[] {
  const groups = new Map<string, number[]>()
  for (const failure of failures) {
    const ids = groups.get(failure.reason) ?? []
    ids.push(failure.id)
    groups.set(failure.reason, ids)
  }
  return [...groups].map(([reason, ids]) => ({ reason, ids })).sort((a, b) => b.ids.length - a.ids.length)
}
