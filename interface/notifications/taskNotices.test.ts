// Which task changes notify: transitions of tasks already known, never a first sight.
import { describe, expect, it } from 'vitest'
import type { TaskRecord } from '@/stores/tasks/taskRecord'
import { TaskNoticeWatch } from './taskNotices'

const pending = (id: number): TaskRecord => ({ id, status: 'pending' })
const running = (id: number): TaskRecord => ({ id, status: 'processing' })
const waiting = (id: number): TaskRecord => ({ id, status: 'processing', captcha_required: true })
const failed = (id: number): TaskRecord => ({ id, status: 'failed' })

describe('task transitions', () => {
  it.each([
    { name: 'the first load never notifies', lists: [[failed(1), waiting(2), pending(3)]], want: [] },
    { name: 'a known task turning failed', lists: [[running(1)], [failed(1)]], want: ['task-failed:task:1'] },
    { name: 'a task already failed stays quiet', lists: [[failed(1)], [failed(1)], [{ ...failed(1), error: 'x' }]], want: [] },
    { name: 'a new task that arrives failed', lists: [[pending(1)], [pending(1), failed(2)]], want: [] },
    { name: 'a known task starting to wait for a code', lists: [[running(1)], [waiting(1)]], want: ['task-code:task:1'] },
    { name: 'still waiting for the code', lists: [[running(1)], [waiting(1)], [waiting(1)]], want: ['task-code:task:1'] },
    {
      name: 'waiting for a code, then failing',
      lists: [[running(1)], [waiting(1)], [failed(1)]],
      want: ['task-code:task:1', 'task-failed:task:1'],
    },
    {
      name: 'retried and failing again',
      lists: [[running(1)], [failed(1)], [pending(1)], [failed(1)]],
      want: ['task-failed:task:1', 'task-failed:task:1'],
    },
    { name: 'a task removed and listed again is new', lists: [[running(1)], [], [failed(1)]], want: [] },
    {
      name: 'several tasks failing in one change',
      lists: [
        [running(1), running(2), pending(3)],
        [failed(1), failed(2), pending(3)],
      ],
      want: ['task-failed:task:1', 'task-failed:task:2'],
    },
  ])('$name', ({ lists, want }) => {
    const watch = new TaskNoticeWatch()
    const seen = lists.flatMap((list) => watch.update(list, true)).map((n) => `${n.kind}:${n.key}`)
    expect(seen).toEqual(want)
  })

  it('looks at the replaced slots of a list whose other records are the very same, and at moved records', () => {
    const watch = new TaskNoticeWatch()
    const first = [running(1), running(2), running(3)]
    const second = [first[0], failed(2), first[2]]
    const reordered = [second[2], second[1], second[0]]
    const third = [failed(3), reordered[1], reordered[2]]
    const seen = [first, second, reordered, third].map((list) => watch.update(list, true).map((n) => n.key))
    expect(seen).toEqual([[], ['task:2'], [], ['task:3']])
  })

  it('code requests are left out for users who cannot answer them, failures are not', () => {
    const watch = new TaskNoticeWatch()
    watch.update([running(1), running(2)], false)
    expect(watch.update([waiting(1), failed(2)], false).map((n) => n.kind)).toEqual(['task-failed'])
  })
})
