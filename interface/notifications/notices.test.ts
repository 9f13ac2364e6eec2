// The text of a notification batch, and the bounds on what the server sends into it.
import { describe, expect, it } from 'vitest'
import { accountCodeNotice, clip, notificationContent, taskCodeNotice, taskFailedNotice, type Notice, type NoticeKind } from './notices'

const failed = (id: number, title?: string, error?: string) => taskFailedNotice({ id, status: 'failed', title, error })
const code = (id: number, title?: string) => taskCodeNotice({ id, status: 'processing', captcha_required: true, title })
const account = (platform: string, id: string) => accountCodeNotice({ platform, id, status: 'captcha_required' })!

function countsOf(notices: Notice[], extra: Partial<Record<NoticeKind, number>> = {}) {
  const counts = { 'task-failed': 0, 'task-code': 0, 'account-code': 0 }
  for (const notice of notices) counts[notice.kind] += 1
  for (const [kind, n] of Object.entries(extra)) counts[kind as NoticeKind] += n
  return counts
}

describe('notification content', () => {
  it.each([
    {
      name: 'one failure names the task and its error',
      notices: [failed(12, '夏季连衣裙', '登录已过期')],
      want: { title: '1 个任务失败', body: '任务 #12「夏季连衣裙」执行失败：登录已过期', page: 'tasks', query: { filter: 'failed' } },
    },
    {
      name: 'one failure without a title or error',
      notices: [failed(7)],
      want: { title: '1 个任务失败', body: '任务 #7 执行失败', page: 'tasks', query: { filter: 'failed' } },
    },
    {
      name: 'three failures are one notification',
      notices: [failed(1, 'a'), failed(2, 'b'), failed(3, 'c')],
      want: { title: '3 个任务失败', body: '任务 #1「a」、任务 #2「b」、任务 #3「c」', page: 'tasks', query: { filter: 'failed' } },
    },
    {
      name: 'more failures than are listed',
      notices: [failed(1), failed(2), failed(3), failed(4), failed(5)],
      want: { title: '5 个任务失败', body: '任务 #1、任务 #2、任务 #3 等 5 项', page: 'tasks', query: { filter: 'failed' } },
    },
    {
      name: 'a task waiting for a code',
      notices: [code(9, '新品')],
      want: { title: '1 个任务等待验证码', body: '任务 #9「新品」需要输入短信验证码', page: 'tasks' },
    },
    {
      name: 'an account login waiting for a code opens the accounts page',
      notices: [account('dy', '华东抖店')],
      want: { title: '1 个账号登录等待验证码', body: '抖店账号「华东抖店」登录需要输入短信验证码', page: 'accounts' },
    },
    {
      name: 'a mixed batch counts each kind and opens the tasks page',
      notices: [account('qn', 'shop'), failed(1), failed(2), code(3)],
      want: {
        title: '2 个任务失败，1 个任务等待验证码，1 个账号登录等待验证码',
        body: '淘宝账号「shop」、任务 #1、任务 #2 等 4 项',
        page: 'tasks',
      },
    },
  ])('$name', ({ notices, want }) => {
    expect(notificationContent(notices, countsOf(notices))).toEqual(want)
  })

  it('counts events beyond the kept ones', () => {
    const kept = [failed(1)]
    expect(notificationContent(kept, countsOf(kept, { 'task-failed': 249 }))).toMatchObject({
      title: '250 个任务失败',
      body: '任务 #1 等 250 项',
    })
  })
})

describe('bounds on server texts', () => {
  it.each([
    { text: 'short', max: 10, want: 'short' },
    { text: '  two\n\tlines\u0000here  ', max: 40, want: 'two lines here' },
    { text: 'x'.repeat(31), max: 30, want: `${'x'.repeat(29)}…` },
    { text: '店'.repeat(30), max: 30, want: '店'.repeat(30) },
    // counted in characters, so a pair of surrogates is never split
    { text: '😀'.repeat(40), max: 5, want: `${'😀'.repeat(4)}…` },
  ])('clip($text, $max)', ({ text, max, want }) => {
    expect(clip(text, max)).toBe(want)
  })

  it('cuts long task titles, errors and account names', () => {
    const notice = failed(1, '标'.repeat(500), 'e'.repeat(5000))
    expect(Array.from(notice.name).length).toBeLessThan(45)
    expect(Array.from(notice.detail!).length).toBe(80)
    expect(Array.from(account('x'.repeat(300), 'y'.repeat(300)).name).length).toBeLessThan(70)
  })
})

describe('account login events', () => {
  it.each([
    { payload: { platform: 'dy', id: 'a', status: 'captcha_required' }, notifies: true },
    { payload: { platform: 'dy', id: 'a', status: 'running' }, notifies: false },
    { payload: { platform: 'dy', id: 'a', status: 'success' }, notifies: false },
    { payload: { platform: 'dy', status: 'captcha_required' }, notifies: false },
    { payload: { platform: 1, id: 'a', status: 'captcha_required' }, notifies: false },
    { payload: null, notifies: false },
    { payload: 'captcha_required', notifies: false },
  ])('$payload', ({ payload, notifies }) => {
    expect(accountCodeNotice(payload) !== null).toBe(notifies)
  })
})
