// The panel against a server that stalls, hangs single requests or answers nonsense: it must let
// the operator in within its bounds, keep the board catching up, and never raise a page error.
// Also the new-task menu's pointer and keyboard rules.
import { afterEach, describe, expect, it } from 'vitest'
import type { Page } from 'playwright-core'
import { E2E_OPERATOR_TOKEN, useBrowserEnv, type OpenPanelOptions } from './fixtures'

const env = useBrowserEnv({ seed: 'empty' })

const pageErrors: string[] = []
afterEach(async () => {
  await env.simControl('DELETE', '/__sim/faults')
  expect(pageErrors.splice(0)).toEqual([])
})

async function open(options: OpenPanelOptions = {}): Promise<Page> {
  const page = await env.openPanel(options)
  page.on('pageerror', (error) => pageErrors.push(error.message))
  return page
}

async function plan(fault: Record<string, unknown>): Promise<void> {
  expect((await env.simControl('POST', '/__sim/faults', fault)).status).toBe(204)
}

async function heldRequests(): Promise<number> {
  return ((await (await env.simControl('GET', '/__sim/faults')).json()) as { held: number }).held
}

const rail = (page: Page) => page.getByRole('navigation', { name: '主导航' })
const IDENTITY_ONLY = { kind: 'hang', times: 'always', except: ['/server/info', '/auth/me'] }

describe('a server that answers only who the caller is', () => {
  it('still lets a stored operator in at start-up', async () => {
    await plan(IDENTITY_ONLY)
    const page = await open({ token: E2E_OPERATOR_TOKEN })
    // One 3 s try; feature switches and worker status give up with it.
    await rail(page).waitFor({ timeout: 10000 })
  })

  it('still lets the operator in from the connection form', async () => {
    const page = await open()
    await page.getByRole('button', { name: '管理员维护' }).click()
    await page.getByRole('heading', { name: '管理员维护' }).waitFor()
    await plan(IDENTITY_ONLY)
    await page.getByLabel('服务端地址').fill(env.sim.url)
    await page.getByLabel('管理员令牌').fill(E2E_OPERATOR_TOKEN)
    await page.getByRole('button', { name: '管理员连接' }).click()
    await rail(page).waitFor({ timeout: 15000 })
  })

  it('says which characters of a token the realtime channel cannot carry', async () => {
    const page = await open()
    await page.getByRole('button', { name: '管理员维护' }).click()
    await page.getByLabel('服务端地址').fill(env.sim.url)
    await page.getByLabel('管理员令牌').fill('abc=def/g')
    await page.getByRole('button', { name: '管理员连接' }).click()
    await expect.poll(() => page.locator('[data-toast]').textContent()).toContain('凭据含有实时通道无法传送的字符：“=”、“/”')
  })
})

describe('task board on a failing server', () => {
  it('catches up although a /tasks request never gets an answer', async () => {
    // The board's first reload and the shell's first load both ask; both are held for good.
    await plan({ kind: 'hang', path: '/tasks', times: 2 })
    const page = await open({ token: E2E_OPERATOR_TOKEN, path: '/tasks' })
    await expect.poll(heldRequests).toBeGreaterThanOrEqual(1)
    // Added without an event: only a poll can bring it.
    const added = (await (await env.simControl('POST', '/__sim/tasks', { title: '卡住之后新增的任务', status: 'completed' })).json()) as {
      id: number
    }
    await page.locator(`[data-row-id="${added.id}"]`).waitFor({ timeout: 30000 })
  })

  it('reports a task list that is not a list instead of failing', async () => {
    const page = await open({ token: E2E_OPERATOR_TOKEN, path: '/tasks' })
    await page.getByRole('listbox', { name: '任务列表' }).or(page.getByText('暂无任务')).first().waitFor()
    await plan({ kind: 'answer', path: '/tasks', body: { tasks: [] }, times: 'always' })
    await expect.poll(() => page.locator('[data-toast]').textContent(), { timeout: 10000 }).toContain('任务列表格式错误')
  })
})

describe('new-task menu', () => {
  it('stays open when clicked right after hovering, and closes on the second click or Escape', async () => {
    const page = await open({ token: E2E_OPERATOR_TOKEN })
    const button = page.getByRole('button', { name: '新任务' })
    const menu = page.getByRole('menu', { name: '新任务' })
    await button.hover()
    await menu.waitFor()
    await button.click()
    await page.waitForTimeout(400)
    expect(await menu.isVisible()).toBe(true)
    expect(await button.getAttribute('aria-expanded')).toBe('true')

    await button.click()
    await menu.waitFor({ state: 'detached' })

    // Away and back: hovering opens it again; Escape closes it.
    await page.mouse.move(900, 400)
    await button.hover()
    await menu.waitFor()
    await page.keyboard.press('Escape')
    await menu.waitFor({ state: 'detached' })
  })

  it('opens from the keyboard into its first entry and gives the focus back on Escape', async () => {
    const page = await open({ token: E2E_OPERATOR_TOKEN })
    await rail(page).waitFor()
    await page.mouse.move(900, 400)
    const button = page.getByRole('button', { name: '新任务' })
    const menu = page.getByRole('menu', { name: '新任务' })
    for (const key of ['Enter', 'Space']) {
      await button.focus()
      await page.keyboard.press(key)
      await menu.waitFor()
      await expect.poll(() => page.evaluate(() => document.activeElement?.textContent ?? '')).toContain('发布商品')
      await page.keyboard.press('ArrowDown')
      await expect.poll(() => page.evaluate(() => document.activeElement?.textContent ?? '')).toContain('发布内容')
      await page.keyboard.press('Escape')
      await menu.waitFor({ state: 'detached' })
      expect(await button.evaluate((element) => element === document.activeElement)).toBe(true)
    }
  })
})
