// The plain-text form of a task log, as shown in the log dialog and copied.
import type { TaskLogEntry } from '@/stores/tasks/taskRecord'
import { formatTaskDate } from './rowText'

/** Entries are read loosely: older servers leave fields out. */
export type LogEntryFields = Partial<TaskLogEntry>

function text(value: unknown): string {
  if (typeof value === 'string') return value
  if (typeof value === 'number' && Number.isFinite(value)) return String(value)
  return ''
}

function milliseconds(label: string, value: unknown): string {
  return typeof value === 'number' && Number.isFinite(value) ? `${label}=${value}ms` : ''
}

function headLine(entry: LogEntryFields): string {
  const details: Record<string, unknown> = entry.details ?? {}
  const place = text(details.function) || text(details.line) ? `位置=${text(details.function) || '-'}:${text(details.line) || '-'}` : ''
  return [
    formatTaskDate(entry.created_at),
    entry.level ? `[${entry.level}]` : '',
    entry.stage ? `[${entry.stage}]` : '',
    entry.message ?? '',
    entry.source ? `来源=${entry.source}` : '',
    milliseconds('耗时', details.duration_ms),
    milliseconds('间隔', details.since_previous_ms),
    place,
    text(details.action) ? `动作=${text(details.action)}` : '',
    text(details.result) ? `结果=${text(details.result)}` : '',
  ]
    .filter(Boolean)
    .join(' ')
}

function detailLines(entry: LogEntryFields): string[] {
  const details: Record<string, unknown> = entry.details ?? {}
  const lines: string[] = []
  const raw = text(details['原始信息'])
  if (raw && raw !== (entry.message ?? '')) lines.push(`原始信息=${raw}`)
  const errorType = text(details['错误类型'])
  if (errorType) lines.push(`错误类型=${errorType}`)
  for (const line of text(details['堆栈']).split(/\r?\n/)) if (line.trim()) lines.push(line)
  return lines.map((line) => `    ${line}`)
}

export function taskLogText(entries: readonly LogEntryFields[]): string {
  return entries.map((entry) => [headLine(entry), ...detailLines(entry)].join('\n')).join('\n')
}

export interface LogPiece {
  text: string
  /** A `key=value` pair: kept on one line where it fits. */
  pair: boolean
}

const PAIR = /([^\s=]+=[^\s]+)/

/** The log text cut at its `key=value` pairs, so a wrapped line never parts a key from its value. */
export function logPieces(text: string): LogPiece[] {
  // With one capturing group, split puts the pairs at the odd places.
  return text.split(PAIR).flatMap((part, index) => (part ? [{ text: part, pair: index % 2 === 1 }] : []))
}
