// Row-text rules of the task list; the board's dialogs and the task editor reuse them.
import type { TaskRecord } from '@/stores/tasks/taskRecord'
import { listOf, textOf } from './fieldReaders'

export type ContentFormTone = 'seeding' | 'picture-text' | 'video' | 'other'

export function formatTaskId(id: number): string {
  return String(id)
}

export function taskItemIds(task: TaskRecord): string[] {
  const ids = listOf(task.item_ids).map(textOf).filter(Boolean)
  if (ids.length > 0) return ids
  const single = textOf(task.item_id)
  return single ? [single] : []
}

export function taskDisplayTitle(task: TaskRecord): string {
  const title = textOf(task.title)
  if (title) return title
  if (task.type === 'publish-content') {
    const ids = taskItemIds(task)
    if (ids.length > 0) return ids.join(',')
  }
  const url = textOf(task.url)
  if (url) return url
  return `任务 ${task.id}`
}

/** Shortens a timestamp to minutes: "2024-05-01T08:09:10" → "2024-05-01 08:09". */
export function formatTaskDate(value: string | null | undefined): string {
  if (!value) return '-'
  const text = value.replace('T', ' ')
  const match = /^(\S+) +(\d{1,2}:\d{2})/.exec(text)
  return match ? `${match[1]} ${match[2]}` : text
}

export function taskPriceLabel(task: TaskRecord): string {
  const parts = textOf(task.price)
    .split(/[\s,，、]+/)
    .filter(Boolean)
  return parts.length >= 2 ? parts.join(' - ') : (parts[0] ?? '')
}

export function displayMerchantCode(task: TaskRecord): string {
  const codes: string[] = []
  for (const part of textOf(task.merchant_code).split(/[\s,，]+/)) {
    const code = part.trim().replace(/#+$/, '')
    if (code && !codes.includes(code)) codes.push(code)
  }
  return codes.map((code) => `${code}#`).join(' ')
}

export function contentTypeBadges(task: TaskRecord): string[] {
  if (task.type !== 'publish-content') return []
  const published = listOf(task.published_content_types).map(textOf).filter(Boolean)
  if (published.length > 0) return published
  const single = textOf(task.content_type)
  return single ? [single] : []
}

export function contentFormTone(form: string): ContentFormTone {
  if (form === '种草') return 'seeding'
  if (form === '图文') return 'picture-text'
  if (form.includes('视频')) return 'video'
  return 'other'
}

/** Tone of the kind badge: items are "other"; content by its strongest form. */
export function publishKindTone(task: TaskRecord): ContentFormTone {
  if (task.type !== 'publish-content') return 'other'
  const forms = contentTypeBadges(task)
  if (forms.includes('图文')) return 'picture-text'
  if (forms.some((form) => form.includes('视频'))) return 'video'
  return 'seeding'
}

/** Shipping time as digits and unit; hours only for the two same-day promises. */
export function shippingTimeLabel(task: TaskRecord): { value: string; unit: string } | null {
  const value = textOf(task.shipping_time).replace(/\D/g, '')
  if (!value) return null
  return { value, unit: value === '24' || value === '48' ? '小时' : '天' }
}

/** The owning user space's name, shown to operators for other users' tasks only. */
export function taskOwnerName(task: TaskRecord): string {
  const name = textOf(task.user_display_name)
  if (!name || task.user_id === 'admin' || name === task.user_id) return ''
  return name
}

/** 0-5 for an account (stable across rows and restarts), null for none. */
export function accountTone(account: string | null | undefined): number | null {
  const text = (account ?? '').trim()
  if (!text) return null
  let hash = 0
  for (const char of text) hash = (Math.imul(hash, 31) + char.charCodeAt(0)) >>> 0
  return hash % 6
}
