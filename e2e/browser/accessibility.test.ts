// axe-core over every screen the panel has so far, in both themes and in the narrow layout:
// no serious or critical finding (contrast of small text, names, roles) may remain. Each page is
// checked whole once; what opens on it (menus, dialogs) is then checked on its own, which is
// what changed and keeps the run short.
import { afterEach, beforeAll, describe, expect, it } from 'vitest'
import type { Locator, Page } from 'playwright-core'
import { developmentConfigOf } from '../../sim/routes/development'
import { taskQueueOf } from '../../sim/taskQueue'
import { workerOf } from '../../sim/workerState'
import { seriousAxeFindings } from './axe'
import { DEMO_DEVICES, useBrowserEnv, type OpenPanelOptions } from './fixtures'

const env = useBrowserEnv()
const THEMES = ['dark', 'light'] as const
const NARROW = { width: 640, height: 820 }

const pageErrors: string[] = []
afterEach(() => {
  expect(pageErrors.splice(0)).toEqual([])
})

async function open(options: OpenPanelOptions): Promise<Page> {
  const page = await env.openPanel(options)
  page.on('pageerror', (error) => pageErrors.push(error.message))
  return page
}

/** Waits for the transitions of what just opened to end: axe reads colours as they are drawn. */
async function settled(page: Page, locator: Locator): Promise<void> {
  await locator.waitFor()
  await page.waitForTimeout(350)
}

async function expectNoFindings(page: Page, include?: string): Promise<void> {
  expect(await seriousAxeFindings(page, include)).toEqual([])
}

let failedTaskId = 0
beforeAll(() => {
  // The board offers task logs only while the server collects them.
  developmentConfigOf(env.sim.state).task_log_collection_enabled = true
  // The board's dialogs need a task in each state, and a run that waits for a login code.
  workerOf(env.sim.state).pause()
  const queue = taskQueueOf(env.sim.state)
  const base = { type: 'publish-item' as const, platform: 'qn', account: 'hd-qn-01', user_id: 'u-shop-a', user_display_name: '华东店铺组' }
  failedTaskId = queue.add({ ...base, title: '检查用的失败任务', status: 'failed', error: '发布失败：页面元素未找到' }).id
  queue.add({ ...base, title: '等待验证码的任务', status: 'processing', status_phase: 'awaiting_captcha', captcha_required: true })
})

describe.each(THEMES)('%s theme', (theme) => {
  it('connection form, both modes', async () => {
    const page = await open({ theme })
    await settled(page, page.getByRole('heading', { name: '设备连接' }))
    await expectNoFindings(page)
    await page.getByRole('button', { name: '管理员维护' }).click()
    await settled(page, page.getByRole('heading', { name: '管理员维护' }))
    await expectNoFindings(page)
  })

  it('workbench, wide and narrow', async () => {
    for (const viewport of [undefined, NARROW]) {
      const page = await open({ theme, deviceToken: DEMO_DEVICES.operator, viewport })
      await settled(page, page.locator('[data-published-total]'))
      await expect.poll(() => page.getByRole('button', { name: '刷新' }).isEnabled()).toBe(true)
      await expectNoFindings(page)
      // Every account card can be brought fully into view above the footer.
      const last = page.locator('[data-account-card]').last()
      await last.scrollIntoViewIfNeeded()
      const card = (await last.boundingBox())!
      const footer = (await page.locator('#app-footer-start').boundingBox())!
      expect(card.height).toBeGreaterThan(80)
      expect(card.y + card.height).toBeLessThanOrEqual(footer.y)
    }
  })

  it('status centre', async () => {
    const page = await open({ theme, deviceToken: DEMO_DEVICES.operator })
    await page.locator('[data-status-button]').click()
    await settled(page, page.locator('[data-status-centre]'))
    await expectNoFindings(page, '[data-status-centre]')
  })

  it('new-task menu', async () => {
    const page = await open({ theme, deviceToken: DEMO_DEVICES.operator })
    await page.getByRole('button', { name: '新任务' }).click()
    await settled(page, page.getByRole('menu', { name: '新任务' }))
    await expectNoFindings(page, '[role="menu"]')
  })

  it.each([
    ['wide', undefined],
    ['narrow', NARROW],
  ])(
    'task board with its menu and dialogs, %s',
    async (_name, viewport) => {
      {
        const page = await open({ theme, deviceToken: DEMO_DEVICES.operator, path: '/tasks', viewport })
        const row = page.locator(`[data-row-id="${failedTaskId}"]`)
        await settled(page, row)
        await expectNoFindings(page)

        await row.click({ button: 'right' })
        const menu = page.getByRole('menu', { name: '任务操作' })
        await settled(page, menu)
        await expectNoFindings(page, '[data-row-menu]')

        await menu.getByRole('menuitem', { name: '删除任务' }).click()
        const confirm = page.getByRole('dialog', { name: '确认删除任务' })
        await settled(page, confirm)
        await expectNoFindings(page, '[role="dialog"]')
        await confirm.getByRole('button', { name: '取消' }).click()
        await confirm.waitFor({ state: 'detached' })

        await row.click({ button: 'right' })
        await menu.getByRole('menuitem', { name: '查看日志' }).click()
        const log = page.getByRole('dialog', { name: '日志' })
        await settled(page, log.getByRole('button', { name: '一键复制' }))
        await expectNoFindings(page, '[role="dialog"]')
        await log.getByRole('button', { name: '关闭' }).last().click()
        await log.waitFor({ state: 'detached' })

        await env.simControl('POST', '/__sim/fail-next', {
          status: 409,
          path: `/tasks/${failedTaskId}/retry`,
          body: { detail: '店铺正在维护' },
        })
        await row.click({ button: 'right' })
        await menu.getByRole('menuitem', { name: '重试' }).click()
        const failure = page.getByRole('dialog', { name: '重试失败' })
        await settled(page, failure)
        await expectNoFindings(page, '[role="dialog"]')
      }
    },
    120000,
  )

  it('login code dialog of a non-operator', async () => {
    const page = await open({ theme, deviceToken: DEMO_DEVICES.shopA, path: '/tasks' })
    await settled(page, page.getByRole('dialog', { name: '发布登录需要验证码' }))
    await expectNoFindings(page, '[role="dialog"]')
  })
})
