// Elapsed-time rule of a task row, computed against the board's clock.
import type { TaskRecord } from '@/stores/tasks/taskRecord'

/** Reads a server timestamp as local time; null when missing or unreadable. */
export function parseTaskTime(value: string | null | undefined): number | null {
  if (!value) return null
  const text = value.includes('T') ? value : value.replace(' ', 'T')
  const time = new Date(text).getTime()
  return Number.isNaN(time) ? null : time
}

/** h:mm:ss from one hour on, else mm:ss. */
export function formatDuration(milliseconds: number): string {
  const seconds = Math.floor(milliseconds / 1000)
  const pad = (value: number) => String(value).padStart(2, '0')
  const hours = Math.floor(seconds / 3600)
  const minutes = Math.floor((seconds % 3600) / 60)
  const rest = seconds % 60
  return hours > 0 ? `${hours}:${pad(minutes)}:${pad(rest)}` : `${pad(minutes)}:${pad(rest)}`
}

function endOf(task: TaskRecord, now: number): string | number | null {
  switch (task.status) {
    case 'processing':
      return now
    case 'debugging':
      return task.completed_at || task.updated_at || now
    case 'completed':
    case 'success':
    case 'failed':
    case 'cancelled':
      return task.completed_at || task.updated_at || null
    default:
      return null
  }
}

/** The elapsed time of a task as text, or '' when it has none. */
export function elapsedFor(task: TaskRecord, now: number): string {
  const end = endOf(task, now)
  if (end === null) return ''
  const start = parseTaskTime(task.started_at)
  const stop = typeof end === 'number' ? end : parseTaskTime(end)
  if (start === null || stop === null || stop < start) return ''
  return formatDuration(stop - start)
}
