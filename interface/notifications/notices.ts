// What the desktop notifications tell: the events worth one, and the text of a batch of them.
// Names come from the server, so every text is cut to a bounded length first.
import { isLoginStatusRecord } from '@/stores/accounts/accountRecord'
import type { TaskRecord } from '@/stores/tasks/taskRecord'
import { platformLabel } from '@/ui/widgets/platforms'

export type NoticeKind = 'task-failed' | 'task-code' | 'account-code'
/** The page a click on the notification opens; the names are the router's. */
export type NoticePage = 'tasks' | 'accounts'

export interface Notice {
  kind: NoticeKind
  /** The same event seen twice in one batch counts once. */
  key: string
  name: string
  detail?: string
}

export interface NotificationContent {
  title: string
  body: string
  page: NoticePage
  /** The page's query: failures alone open the board on its failed tasks. */
  query?: Record<string, string>
}

export const NAME_CHARS = 30
export const DETAIL_CHARS = 80
/** Names listed in the body of a batch of several events. */
export const LISTED_NAMES = 3

/** One line of at most `max` characters: control characters and runs of space become one space. */
export function clip(text: string, max: number): string {
  const line = Array.from(text.replace(/[\p{Cc}\p{Zl}\p{Zp}\s]+/gu, ' ').trim())
  return line.length <= max ? line.join('') : `${line.slice(0, max - 1).join('')}…`
}

function taskName(task: TaskRecord): string {
  const title = typeof task.title === 'string' ? clip(task.title, NAME_CHARS) : ''
  return title ? `任务 #${task.id}「${title}」` : `任务 #${task.id}`
}

export function taskFailedNotice(task: TaskRecord): Notice {
  const error = typeof task.error === 'string' ? clip(task.error, DETAIL_CHARS) : ''
  return { kind: 'task-failed', key: `task:${task.id}`, name: taskName(task), ...(error ? { detail: error } : {}) }
}

export function taskCodeNotice(task: TaskRecord): Notice {
  return { kind: 'task-code', key: `task:${task.id}`, name: taskName(task) }
}

/** The notice of an `accounts.login` payload that asks for a code; null for any other payload. */
export function accountCodeNotice(payload: unknown): Notice | null {
  if (!isLoginStatusRecord(payload) || payload.status !== 'captcha_required') return null
  const platform = clip(platformLabel(payload.platform), NAME_CHARS)
  return {
    kind: 'account-code',
    key: `account:${payload.platform}:${payload.id}`,
    name: `${platform}账号「${clip(payload.id, NAME_CHARS)}」`,
  }
}

const COUNTED: Record<NoticeKind, (n: number) => string> = {
  'task-failed': (n) => `${n} 个任务失败`,
  'task-code': (n) => `${n} 个任务等待验证码`,
  'account-code': (n) => `${n} 个账号登录等待验证码`,
}
const KINDS = Object.keys(COUNTED) as NoticeKind[]

function singleBody(notice: Notice): string {
  // A name ending in a closing quote needs no space before the words after it.
  const name = notice.name.endsWith('」') ? notice.name : `${notice.name} `
  switch (notice.kind) {
    case 'task-failed':
      return notice.detail ? `${name}执行失败：${notice.detail}` : `${name}执行失败`
    case 'task-code':
      return `${name}需要输入短信验证码`
    case 'account-code':
      return `${name}登录需要输入短信验证码`
  }
}

/**
 * The notification for a batch: `notices` are the events kept (in order), `counts` how many of
 * each kind there were (more than kept when the batch overflowed).
 */
export function notificationContent(notices: readonly Notice[], counts: Readonly<Record<NoticeKind, number>>): NotificationContent {
  const title = KINDS.filter((kind) => counts[kind] > 0)
    .map((kind) => COUNTED[kind](counts[kind]))
    .join('，')
  const total = KINDS.reduce((sum, kind) => sum + counts[kind], 0)
  const listed = notices.slice(0, LISTED_NAMES).map((notice) => notice.name)
  const body =
    total === 1 && notices.length === 1 ? singleBody(notices[0]) : `${listed.join('、')}${total > listed.length ? ` 等 ${total} 项` : ''}`
  const page: NoticePage = counts['task-failed'] + counts['task-code'] > 0 ? 'tasks' : 'accounts'
  const onlyFailures = counts['task-failed'] === total
  return onlyFailures ? { title, body, page, query: { filter: 'failed' } } : { title, body, page }
}
