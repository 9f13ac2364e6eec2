// Colour families of the task rows, as complete class lists so the style build sees them.
import { isActiveDisplayStatus, type DisplayStatus } from '@/stores/tasks/taskRecord'
import type { ContentFormTone } from './rowText'

type StatusTone = 'green' | 'blue' | 'amber' | 'red' | 'cancelled' | 'neutral'

/** Badge surface and text; the dot uses `statusDotClass`. */
const STATUS_BADGE: Record<StatusTone, string> = {
  green: 'bg-emerald-500/12 text-emerald-700 ring-emerald-500/25 dark:text-emerald-300',
  blue: 'bg-blue-500/12 text-blue-700 ring-blue-500/25 dark:text-blue-300',
  amber: 'bg-amber-500/14 text-amber-700 ring-amber-500/25 dark:text-amber-300',
  red: 'bg-red-500/12 text-red-700 ring-red-500/25 dark:text-red-300',
  cancelled: 'bg-slate-200/80 text-slate-600 ring-slate-400/30 dark:bg-slate-500/15 dark:text-slate-300',
  neutral: 'bg-kv-muted-soft text-kv-muted ring-kv-border',
}

const STATUS_DOT: Record<StatusTone, string> = {
  green: 'bg-emerald-500',
  blue: 'bg-blue-500',
  amber: 'bg-amber-500',
  red: 'bg-red-500',
  cancelled: 'bg-slate-400',
  neutral: 'bg-slate-400',
}

function statusTone(status: DisplayStatus): StatusTone {
  if (status === 'completed') return 'green'
  if (isActiveDisplayStatus(status)) return 'blue'
  if (status === 'queued' || status === 'debugging') return 'amber'
  if (status === 'failed') return 'red'
  if (status === 'cancelled') return 'cancelled'
  return 'neutral'
}

export function statusBadgeClass(status: DisplayStatus): string {
  return STATUS_BADGE[statusTone(status)]
}

export function statusDotClass(status: DisplayStatus): string {
  return STATUS_DOT[statusTone(status)]
}

const CONTENT_FORM: Record<ContentFormTone, string> = {
  seeding: 'bg-emerald-500/12 text-emerald-700 dark:text-emerald-300',
  'picture-text': 'bg-blue-500/12 text-blue-700 dark:text-blue-300',
  video: 'bg-pink-500/12 text-pink-700 dark:text-pink-300',
  other: 'bg-orange-500/12 text-orange-700 dark:text-orange-300',
}

export function contentFormClass(tone: ContentFormTone): string {
  return CONTENT_FORM[tone]
}

const ACCOUNT: readonly string[] = [
  'bg-indigo-500/12 text-indigo-700 dark:text-indigo-300',
  'bg-teal-500/12 text-teal-700 dark:text-teal-300',
  'bg-amber-700/14 text-amber-800 dark:bg-amber-600/15 dark:text-amber-200',
  'bg-sky-500/12 text-sky-700 dark:text-sky-300',
  'bg-rose-500/12 text-rose-700 dark:text-rose-300',
  'bg-lime-500/14 text-lime-700 dark:text-lime-300',
]
const NO_ACCOUNT = 'bg-kv-muted-soft text-kv-muted'

export function accountClass(tone: number | null): string {
  return tone === null ? NO_ACCOUNT : (ACCOUNT[tone] ?? NO_ACCOUNT)
}
