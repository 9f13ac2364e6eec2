// Which task changes are worth a notification: a task the client already knew turning failed,
// or starting to wait for a login code. Tasks first seen in a state (the first load, a reload
// after reconnecting, a new task) never notify.
import { replacedRecords } from '@/stores/tasks/replacedRecords'
import type { TaskRecord } from '@/stores/tasks/taskRecord'
import { taskCodeNotice, taskFailedNotice, type Notice } from './notices'

type NoticeState = 'failed' | 'code' | 'other'

export function noticeState(task: TaskRecord): NoticeState {
  if (task.status === 'failed') return 'failed'
  if (task.status === 'processing' && task.captcha_required === true) return 'code'
  return 'other'
}

export class TaskNoticeWatch {
  private states = new Map<number, NoticeState>()
  private last: readonly TaskRecord[] = []

  /**
   * Compares the list with the states seen last time and remembers the new ones (only ids still
   * listed, so the memory is the list's size). `codeNotices`: whether code requests count (only
   * users who can enter the code are told).
   */
  update(tasks: readonly TaskRecord[], codeNotices: boolean): Notice[] {
    const notices: Notice[] = []
    // A realtime update replaces one record: only replaced slots need a look.
    const replaced = replacedRecords(this.last, tasks)
    this.last = tasks
    for (const task of replaced ? replaced.map(([, after]) => after) : tasks) {
      const state = noticeState(task)
      const before = this.states.get(task.id)
      if (before === state) continue
      this.states.set(task.id, state)
      if (before === undefined) continue
      if (state === 'failed') notices.push(taskFailedNotice(task))
      else if (state === 'code' && codeNotices) notices.push(taskCodeNotice(task))
    }
    // Removed tasks are forgotten, so the memory stays the list's size.
    if (this.states.size > tasks.length) {
      const listed = new Set(tasks.map((task) => task.id))
      for (const id of this.states.keys()) if (!listed.has(id)) this.states.delete(id)
    }
    return notices
  }
}
