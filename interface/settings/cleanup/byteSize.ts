// Sizes as people read them (1024 steps) and the lines of an incomplete reset.
import type { TaskResetAnswer } from '@/stores/tasks/taskRecord'

const UNITS = ['B', 'KB', 'MB', 'GB', 'TB'] as const

export function formatByteSize(bytes: unknown): string {
  const count = typeof bytes === 'number' ? bytes : Number.NaN
  if (!Number.isFinite(count) || count <= 0) return '0 B'
  // Below one byte the logarithm is negative: such a count is still shown in bytes.
  const unit = Math.min(UNITS.length - 1, Math.max(0, Math.floor(Math.log(count) / Math.log(1024))))
  const value = count / 1024 ** unit
  const decimals = unit === 0 ? 0 : value < 10 ? 2 : value < 100 ? 1 : 0
  return `${value.toFixed(decimals)} ${UNITS[unit]}`
}

export const INCOMPLETE_RESET_TEXT = '任务数据已重置，但部分收尾操作失败，请检查后重试。'

/** One line per failure: target, the path in full-width parentheses when given, full-width colon, detail. */
export function cleanupFailureText(failures: TaskResetAnswer['cleanup_failures'] | undefined): string {
  if (!Array.isArray(failures) || failures.length === 0) return INCOMPLETE_RESET_TEXT
  return failures.map((failure) => `${failure.target}${failure.path ? `（${failure.path}）` : ''}：${failure.detail}`).join('\n')
}

export function resetSuccessDetail(answer: Pick<TaskResetAnswer, 'deleted_tasks' | 'freed_bytes'>): string {
  return `已清空 ${answer.deleted_tasks} 个任务，释放 ${formatByteSize(answer.freed_bytes)}，下一个任务 ID 为 1。`
}
