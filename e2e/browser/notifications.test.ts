// Desktop notifications in Chromium against a real sim: batched, quiet while the window has focus,
// and a click brings the window forward on the page the notification is about.
import { afterEach, beforeAll, describe, expect, it } from 'vitest'
import type { Page } from 'playwright-core'
import { E2E_OPERATOR_TOKEN, hostCalls, useBrowserEnv } from './fixtures'
import { seriousAxeFindings } from './axe'
import { taskQueueOf, type SimTask } from '../../sim/taskQueue'
import { workerOf } from '../../sim/workerState'

const env = useBrowserEnv({ seed: 'empty' })

// The tests move their tasks themselves; the sim's robot would otherwise run them to an end of its own.
beforeAll(() => workerOf(env.sim.state).pause())

const pageErrors: string[] = []
afterEach(() => {
  expect(pageErrors.splice(0)).toEqual([])
})

interface Shown {
  title: string
  body: string
  tag: string
}

/**
 * Stands in for the engine's notifications and for window focus: every notification the page
 * constructs is recorded; `__notificationClick(i)` clicks one; `__focused` says whether the
 * window has focus. Permission is granted, as the desktop host grants it.
 */
function notificationStandIn(): void {
  const w = window as any
  const shown: any[] = []
  w.__notifications = shown
  w.__focused = false
  w.__notificationClick = (index: number) => shown[index].onclick?.()
  Document.prototype.hasFocus = () => w.__focused
  class RecordingNotification {
    static permission = 'granted'
    static requestPermission = async () => 'granted'
    onclick: (() => void) | null = null
    title: string
    body: string
    tag: string
    constructor(title: string, options: { body?: string; tag?: string } = {}) {
      this.title = title
      this.body = options.body ?? ''
      this.tag = options.tag ?? ''
      shown.push(this)
    }
    close() {}
  }
  w.Notification = RecordingNotification
}

async function openPanel(path: string): Promise<Page> {
  const page = await env.openPanel({ token: E2E_OPERATOR_TOKEN, path, host: true, initScript: notificationStandIn })
  page.on('pageerror', (error) => pageErrors.push(error.message))
  await page.getByRole('navigation', { name: '主导航' }).waitFor()
  // Task changes reach the page over the realtime channel.
  await page.waitForFunction(
    () => (document.getElementById('app') as any).__vue_app__.config.globalProperties.$pinia._s.get('backend').isRealtimeConnected,
  )
  return page
}

const shown = (page: Page) =>
  page.evaluate(() => (window as any).__notifications.map(({ title, body, tag }: Shown) => ({ title, body, tag })) as Shown[])
const setFocused = (page: Page, focused: boolean) => page.evaluate((value) => ((window as any).__focused = value), focused)

/** Waits until the page's tasks store holds these tasks in this status. */
function storeShows(page: Page, tasks: SimTask[], status: string): Promise<unknown> {
  return page.waitForFunction(
    ({ ids, status }) => {
      const store = (document.getElementById('app') as any).__vue_app__.config.globalProperties.$pinia._s.get('tasks')
      return ids.every((id: number) => store.tasks.some((task: { id: number; status: string }) => task.id === id && task.status === status))
    },
    { ids: tasks.map((task) => task.id), status },
  )
}

/** Running tasks the panel has seen, ready to fail. */
async function runningTasks(page: Page, titles: string[]): Promise<SimTask[]> {
  const queue = taskQueueOf(env.sim.state)
  const tasks = titles.map((title) =>
    queue.add({ type: 'publish-item', title, status: 'processing', platform: 'qn', account: 'qn-flagship', user_id: 'admin' } as SimTask),
  )
  await storeShows(page, tasks, 'processing')
  return tasks
}

const fail = (task: SimTask, error = '上传失败') => taskQueueOf(env.sim.state).update(task.id, { status: 'failed', error })

describe('desktop notifications', () => {
  it('turns several failures within a few seconds into one notification, and a click opens the task queue', async () => {
    const page = await openPanel('/settings')
    const tasks = await runningTasks(page, ['春季新品', '夏季新品', '秋季新品'])
    for (const task of tasks) fail(task)
    await expect.poll(() => shown(page), { timeout: 10000 }).toHaveLength(1)
    // Nothing else arrives after the window closed on the first batch.
    await page.waitForTimeout(500)
    expect(await shown(page)).toEqual([{ title: '3 个任务失败', body: expect.stringContaining('春季新品'), tag: 'kovra-notice' }])

    await page.evaluate(() => (window as any).__notificationClick(0))
    // The board opens on its failed tasks, and the address loses the request once it is applied.
    await page.waitForURL((url) => url.pathname === '/tasks' && url.search === '')
    await expect
      .poll(() => page.getByRole('navigation', { name: '任务筛选' }).getByRole('button', { name: '已失败' }).getAttribute('aria-pressed'))
      .toBe('true')
    expect(await hostCalls(page)).toContain('show')
  })

  it('stays quiet while the window has focus or notifications are off', async () => {
    const page = await openPanel('/settings?tab=server')
    const [seen, offTask, missed] = await runningTasks(page, ['看着的任务', '关闭时的任务', '后台的任务'])
    await setFocused(page, true)
    fail(seen)
    await storeShows(page, [seen], 'failed')

    await setFocused(page, false)
    await page
      .getByRole('navigation', { name: '系统设置分区' })
      .getByRole('button', { name: /界面与提示/ })
      .click()
    const notifySwitch = page.getByRole('switch', { name: '启用桌面通知' })
    await notifySwitch.click()
    await expect.poll(() => notifySwitch.getAttribute('aria-checked')).toBe('false')
    expect(await page.evaluate(() => localStorage.getItem('kovra-notifications-enabled'))).toBe('false')
    fail(offTask)
    await storeShows(page, [offTask], 'failed')

    await notifySwitch.click()
    await expect.poll(() => notifySwitch.getAttribute('aria-checked')).toBe('true')
    fail(missed, '登录已过期')
    await expect.poll(() => shown(page), { timeout: 10000 }).toHaveLength(1)
    expect(await shown(page)).toEqual([
      { title: '1 个任务失败', body: `任务 #${missed.id}「后台的任务」执行失败：登录已过期`, tag: 'kovra-notice' },
    ])
    expect(await seriousAxeFindings(page, '[role="switch"][aria-label="启用桌面通知"]')).toEqual([])
    expect(await seriousAxeFindings(page)).toEqual([])
  })

  it('tells about an account login waiting for a code on any page and opens the accounts page', async () => {
    const page = await openPanel('/tasks')
    env.simEvent('accounts.login', { platform: 'dy', id: '华东抖店', status: 'captcha_required' })
    await expect
      .poll(() => shown(page), { timeout: 10000 })
      .toEqual([{ title: '1 个账号登录等待验证码', body: '抖店账号「华东抖店」登录需要输入短信验证码', tag: 'kovra-notice' }])
    await page.evaluate(() => (window as any).__notificationClick(0))
    await page.waitForURL((url) => url.pathname === '/accounts')
  })
})

describe('desktop notifications in a plain browser', () => {
  it('says so next to the switch when the browser has not allowed them', async () => {
    const page = await env.openPanel({ token: E2E_OPERATOR_TOKEN, path: '/settings?tab=server' })
    page.on('pageerror', (error) => pageErrors.push(error.message))
    await page
      .getByRole('navigation', { name: '系统设置分区' })
      .getByRole('button', { name: /界面与提示/ })
      .click()
    const permission = await page.evaluate(() => Notification.permission)
    const note = { default: '浏览器尚未允许显示通知', denied: '浏览器已拒绝显示通知，请在浏览器的网站设置中允许后再试', granted: '' }[
      permission
    ]
    if (note) await page.getByText(note).waitFor()
    expect(await seriousAxeFindings(page)).toEqual([])
  })
})
