// The entries of a task's row menu: which show, which are enabled.
import type { TaskRecord } from '@/stores/tasks/taskRecord'

export type RowMenuAction = 'edit' | 'retry' | 'log' | 'cancel' | 'delete'

export interface RowMenuEntry {
  action: RowMenuAction
  label: string
  enabled: boolean
  /** A separator goes before this entry. */
  separated?: boolean
}

const RETRYABLE = new Set(['failed', 'cancelled', 'completed', 'success'])

export function showsLogEntry(task: TaskRecord, logCollectionEnabled: boolean): boolean {
  return logCollectionEnabled && (task.status === 'failed' || task.status === 'cancelled')
}

export function rowMenuEntries(task: TaskRecord, options: { logCollectionEnabled: boolean; cancelling: boolean }): RowMenuEntry[] {
  const status = task.status ?? ''
  const running = status === 'processing' || status === 'debugging'
  const entries: RowMenuEntry[] = [
    { action: 'edit', label: '编辑任务', enabled: status !== 'processing' },
    { action: 'retry', label: status === 'cancelled' ? '重新执行' : '重试', enabled: RETRYABLE.has(status) },
  ]
  if (showsLogEntry(task, options.logCollectionEnabled)) entries.push({ action: 'log', label: '查看日志', enabled: true })
  entries.push(
    running
      ? { action: 'cancel', label: status === 'debugging' ? '强制关闭' : '取消运行', enabled: !options.cancelling, separated: true }
      : { action: 'delete', label: '删除任务', enabled: true, separated: true },
  )
  return entries
}
