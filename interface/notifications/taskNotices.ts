// Which task changes are worth a notification: a task the client already knew turning failed,
// or starting to wait for a login code. Tasks first seen in a state (the first load, a reload
// after reconnecting, a new task) never notify.
import type { TaskRecord } from '@/tasks/taskRecord'
import { taskCodeNotice, taskFailedNotice, type Notice } from './notices'

type NoticeState = 'failed' | 'code' | 'other'

export function noticeState(task: TaskRecord): NoticeState {
  if (task.status === 'failed') return 'failed'
  if (task.status === 'processing' && task.captcha_required === true) return 'code'
  return 'other'
}

export class TaskNoticeWatch {
  private states = new Map<number, NoticeState>()

  /**
   * Compares the list with the states seen last time and remembers the new ones (only ids still
   * listed, so the memory is the list's size). `codeNotices`: whether code requests count (only
   * users who can enter the code are told).
   */
  update(tasks: readonly TaskRecord[], codeNotices: boolean): Notice[] {
    const next = new Map<number, NoticeState>()
    const notices: Notice[] = []
    for (const task of tasks) {
      const state = noticeState(task)
      const before = this.states.get(task.id)
      next.set(task.id, state)
      if (before === undefined || before === state) continue
      if (state === 'failed') notices.push(taskFailedNotice(task))
      else if (state === 'code' && codeNotices) notices.push(taskCodeNotice(task))
    }
    this.states = next
    return notices
  }
}
