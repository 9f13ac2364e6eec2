// The task queue board in Chromium against a real sim whose worker runs.
import { afterEach, beforeAll, describe, expect, it } from 'vitest'
import type { Locator, Page } from 'playwright-core'
import { seriousAxeFindings } from './axe'
import { E2E_OPERATOR_TOKEN, useBrowserEnv } from './fixtures'
import { developmentConfigOf } from '../../sim/routes/development'

// An empty queue (no demo tasks) so every task on the board is one a test made.
// The sim runs at its normal pace so a running task stays running while the test acts.
const env = useBrowserEnv({ seed: 'empty', speed: 1 })
// The board offers task logs only while the server collects them.
beforeAll(() => {
  developmentConfigOf(env.sim.state).task_log_collection_enabled = true
})

const SHOP_DEVICE = 'dev_board_shop'

/** Uncaught errors of the pages a test opened: there must be none. */
const pageErrors: string[] = []
afterEach(() => {
  expect(pageErrors.splice(0)).toEqual([])
})

interface MadeTask {
  id: number
  title: string
}

async function makeTask(fields: Record<string, unknown>): Promise<MadeTask> {
  const response = await env.simControl('POST', '/__sim/tasks', { announce: true, ...fields })
  expect(response.status).toBe(201)
  return (await response.json()) as MadeTask
}

/** The runs the worker takes next end like this (`captcha` waits 120 s for a code). */
async function nextOutcomes(...outcomes: string[]): Promise<void> {
  expect((await env.simControl('POST', '/__sim/task-runner/outcomes', { outcomes })).status).toBe(204)
}

function ensureShopUser(): void {
  const state = env.sim.state
  if (!state.users.has('u-board')) state.addUser({ id: 'u-board', name: '看板店铺组', role: 'user' })
  if (!state.devices.has('dev-board')) state.addDevice({ id: 'dev-board', name: '看板电脑', user_id: 'u-board', token: SHOP_DEVICE })
}

async function openBoard(options: { deviceToken?: string; viewport?: { width: number; height: number } } = {}): Promise<Page> {
  const page = await env.openPanel({
    ...(options.deviceToken ? { deviceToken: options.deviceToken } : { token: E2E_OPERATOR_TOKEN }),
    path: '/tasks',
    viewport: options.viewport,
  })
  page.on('pageerror', (error) => pageErrors.push(error.message))
  await page.getByRole('listbox', { name: '任务列表' }).or(page.getByText('暂无任务')).first().waitFor()
  return page
}

function row(page: Page, id: number): Locator {
  return page.locator(`[data-row-id="${id}"]`)
}

/** The display status a row shows (`queued`, `awaiting_captcha`, `cancelled` …). */
function statusOf(page: Page, id: number): Promise<string | null> {
  return row(page, id).locator('[data-status]').getAttribute('data-status')
}

function filterButton(page: Page, label: string): Locator {
  return page.getByRole('navigation', { name: '任务筛选' }).getByRole('button', { name: label })
}

async function openMenu(page: Page, id: number): Promise<Locator> {
  await row(page, id).click({ button: 'right' })
  const menu = page.getByRole('menu', { name: '任务操作' })
  await menu.waitFor()
  return menu
}

describe('task queue board', () => {
  it('lists a debugging task as both in progress and failed, and a waiting task in progress without counting it', async () => {
    const debugging = await makeTask({
      title: '调试中的任务',
      status: 'debugging',
      error: '发布失败：页面元素未找到',
      started_at: '2024-05-01 10:00:00',
    })
    const waiting = await makeTask({ title: '等待中的任务', status: 'waiting' })
    const done = await makeTask({ title: '完成的任务', status: 'completed' })
    const page = await openBoard()

    await filterButton(page, '进行中').click()
    await row(page, debugging.id).waitFor()
    await row(page, waiting.id).waitFor()
    expect(await row(page, done.id).count()).toBe(0)
    expect(await row(page, waiting.id).locator('[data-task-status-label]').innerText()).toContain('排队中')

    await filterButton(page, '已失败').click()
    await row(page, debugging.id).waitFor()
    expect(await row(page, waiting.id).count()).toBe(0)
    expect(await row(page, debugging.id).locator('[data-task-status-label]').innerText()).toContain('调试中')

    // The capsule counts running and queued tasks: the debugging one, not the waiting one.
    const capsule = page.locator('[data-footer-capsule]')
    await expect.poll(() => capsule.locator('[title^="进行"]').getAttribute('title')).toBe('进行 1')

    // A debugging run is force-closed, never deleted, from its menu.
    const menu = await openMenu(page, debugging.id)
    expect(await menu.getByRole('menuitem').allInnerTexts()).toEqual(['编辑任务', '重试', '强制关闭'])
    await page.keyboard.press('Escape')
    await menu.waitFor({ state: 'detached' })

    // The failure explains itself on hover, without its "发布失败：" prefix.
    await row(page, debugging.id).locator('[data-task-status]').hover()
    expect(await page.getByRole('tooltip').innerText()).toBe('页面元素未找到')
  })

  it('cancels a running task: it shows as cancelling, then cancelled', async () => {
    await nextOutcomes('captcha')
    const running = await makeTask({ title: '要取消的任务', status: 'pending' })
    const page = await openBoard()
    await expect.poll(() => statusOf(page, running.id), { timeout: 20000 }).toBe('awaiting_captcha')

    const menu = await openMenu(page, running.id)
    await menu.getByRole('menuitem', { name: '取消运行' }).click()
    const confirm = page.getByRole('dialog', { name: '确认取消任务' })
    await confirm.getByText('取消会强制停止当前任务，可稍后重新执行。确定取消？').waitFor()
    // Record every status the row shows from here on: the answer is quick, the state brief.
    await row(page, running.id)
      .locator('[data-status]')
      .evaluate((element) => {
        const seen: string[] = []
        ;(window as unknown as { seenStatuses: string[] }).seenStatuses = seen
        new MutationObserver(() => seen.push(element.getAttribute('data-status') ?? '')).observe(element, {
          attributeFilter: ['data-status'],
        })
      })
    await confirm.getByRole('button', { name: '确认取消' }).click()
    await confirm.waitFor({ state: 'detached' })

    await expect.poll(() => statusOf(page, running.id)).toBe('cancelled')
    expect(await page.evaluate(() => (window as unknown as { seenStatuses: string[] }).seenStatuses)).toEqual(['cancelling', 'cancelled'])
    expect(await row(page, running.id).locator('[data-task-status-label]').innerText()).toContain('已取消')
    const menuAfter = await openMenu(page, running.id)
    expect(await menuAfter.getByRole('menuitem').allInnerTexts()).toContain('重新执行')
  })

  it('reports a failing retry in the error dialog', async () => {
    const failed = await makeTask({ title: '重试会失败的任务', status: 'failed', error: '上传失败' })
    const page = await openBoard()
    await row(page, failed.id).waitFor()
    const planned = await env.simControl('POST', '/__sim/fail-next', {
      status: 409,
      path: `/tasks/${failed.id}/retry`,
      body: { detail: '  店铺正在维护，暂不能重试  ' },
    })
    expect(planned.status).toBe(204)

    const menu = await openMenu(page, failed.id)
    await menu.getByRole('menuitem', { name: '重试' }).click()
    const dialog = page.getByRole('dialog', { name: '重试失败' })
    await dialog.waitFor()
    expect(await dialog.locator('[data-error-detail]').innerText()).toBe('店铺正在维护，暂不能重试')
    await dialog.getByRole('button', { name: '关闭' }).last().click()
    await dialog.waitFor({ state: 'detached' })
    expect(await statusOf(page, failed.id)).toBe('failed')
  })

  it('shows the log of a failed task as text and copies it', async () => {
    await nextOutcomes('failed')
    const task = await makeTask({ title: '会失败的任务', status: 'pending' })
    const page = await openBoard()
    await page.context().grantPermissions(['clipboard-read', 'clipboard-write'], { origin: env.web.url })
    await expect.poll(() => statusOf(page, task.id), { timeout: 30000 }).toBe('failed')

    const menu = await openMenu(page, task.id)
    await menu.getByRole('menuitem', { name: '查看日志' }).click()
    const dialog = page.getByRole('dialog', { name: '日志' })
    const text = dialog.locator('[data-log-text]')
    await text.waitFor()
    const lines = (await text.innerText()).split('\n')
    // One block per entry: time to the minute, level, stage, message and details; then indented extras.
    expect(lines[0]).toMatch(/^\d{4}-\d{2}-\d{2} \d{2}:\d{2} \[info\] \[queue\] 任务已加入队列 来源=worker$/)
    expect(lines).toContainEqual(
      expect.stringMatching(
        /^\S+ \S+ \[info\] \[downloading\] 进入阶段：downloading 来源=worker (?:耗时=\d+ms )?间隔=\d+ms 位置=run_downloading:140 动作=downloading$/,
      ),
    )
    expect(lines).toContainEqual(expect.stringMatching(/^\S+ \S+ \[error\] \[publishing\] .+ 结果=failed$/))
    expect(lines).toContainEqual(expect.stringMatching(/^ {4}错误类型=\w+Error$/))
    expect(lines).toContain('    Traceback (most recent call last):')
    const count = Number((await dialog.locator('[data-log-count]').innerText()).replace(/\D/g, ''))
    expect(count).toBeGreaterThanOrEqual(6)

    await dialog.getByRole('button', { name: '一键复制' }).click()
    await dialog.getByText('已复制').waitFor()
    expect(await page.evaluate(() => navigator.clipboard.readText())).toBe(await text.innerText())
  })

  it('asks a non-operator for the login code and lets the task go on once it is given', async () => {
    ensureShopUser()
    await nextOutcomes('captcha')
    const task = await makeTask({
      title: '需要验证码的任务',
      status: 'pending',
      user_id: 'u-board',
      user_display_name: '看板店铺组',
      account: 'board-qn',
    })
    const page = await openBoard({ deviceToken: SHOP_DEVICE })

    const dialog = page.getByRole('dialog', { name: '发布登录需要验证码' })
    await dialog.waitFor({ timeout: 30000 })
    expect(await dialog.locator('[data-captcha-task]').innerText()).toBe(`任务 ${task.id} · board-qn`)
    // Escape does not dismiss it; the task is still waiting.
    await page.keyboard.press('Escape')
    await dialog.waitFor()

    const submit = dialog.getByRole('button', { name: '提交并继续发布' })
    const field = dialog.getByRole('textbox', { name: '发布登录验证码' })
    await field.fill('12345')
    expect(await submit.isDisabled()).toBe(true)
    await field.fill('123456')
    await field.press('Enter')
    await dialog.waitFor({ state: 'detached' })
    await page.getByText('验证码已提交').waitFor()
    await expect.poll(() => statusOf(page, task.id), { timeout: 30000 }).toBe('completed')
  })

  it('never asks the operator for a login code', async () => {
    await nextOutcomes('captcha')
    const task = await makeTask({ title: '运营的验证码任务', status: 'pending' })
    const page = await openBoard()
    await expect.poll(() => statusOf(page, task.id), { timeout: 20000 }).toBe('awaiting_captcha')
    // Several polls later there is still no dialog.
    await page.waitForTimeout(3500)
    expect(await page.getByRole('dialog').count()).toBe(0)
    // Free the worker for the tests after this one.
    const cancelled = await fetch(`${env.sim.url}/tasks/${task.id}/cancel`, {
      method: 'POST',
      headers: { 'X-Kovra-Token': E2E_OPERATOR_TOKEN },
    })
    expect(cancelled.status).toBe(200)
  })

  it('keeps the row menu inside the window when opened near the bottom-right corner', async () => {
    for (let index = 0; index < 12; index += 1) await makeTask({ title: `填充任务 ${index}`, status: 'completed' })
    const viewport = { width: 900, height: 600 }
    const page = await openBoard({ viewport })
    // Scroll to the end: the oldest task's row then sits at the bottom of the list.
    const scroller = page.locator('[data-task-scroller]')
    await scroller.evaluate((element) => (element.scrollTop = element.scrollHeight))
    const lastRow = page.locator('[data-row-id]').last()
    await expect
      .poll(async () => {
        const box = await lastRow.boundingBox()
        return box ? box.y + box.height : 0
      })
      .toBeGreaterThan(viewport.height - 160)
    const rowBox = (await lastRow.boundingBox())!
    // Inside the card's rounded corner.
    await page.mouse.click(rowBox.x + rowBox.width - 20, rowBox.y + rowBox.height - 20, { button: 'right' })
    const menu = page.locator('[data-row-menu]')
    await menu.waitFor()
    const menuBox = (await menu.boundingBox())!
    expect(menuBox.x + menuBox.width).toBeLessThanOrEqual(viewport.width - 10)
    expect(menuBox.y + menuBox.height).toBeLessThanOrEqual(viewport.height - 10)
    // A second right click closes it.
    await page.mouse.click(rowBox.x + 40, rowBox.y + 10, { button: 'right' })
    await menu.waitFor({ state: 'detached' })
  })

  it('keeps only the rows in view of a long list in the document, and every row reachable by keyboard', async () => {
    for (let index = 0; index < 80; index += 1) await makeTask({ title: `长列表任务 ${index}`, status: 'completed' })
    const page = await openBoard()
    const list = page.getByRole('listbox', { name: '任务列表' })
    const total = Number(await list.getByRole('option').first().getAttribute('aria-setsize'))
    expect(total).toBeGreaterThanOrEqual(80)
    expect(await list.locator('[data-row-id]').count()).toBeLessThan(40)

    // The first row is the list's tab stop; End walks to the oldest task, which scrolls into view.
    await list.getByRole('option').first().focus()
    await page.keyboard.press('End')
    const focused = page.locator('[data-row-id]:focus')
    const positionOfFocused = () => focused.getAttribute('aria-posinset', { timeout: 2000 })
    await expect.poll(positionOfFocused, { timeout: 10000 }).toBe(String(total))
    expect(await focused.isVisible()).toBe(true)
    await page.keyboard.press('ArrowUp')
    await expect.poll(positionOfFocused, { timeout: 10000 }).toBe(String(total - 1))

    // The row menu opens from the keyboard and gives the focus back when closed.
    const rowId = await focused.getAttribute('data-row-id')
    await page.keyboard.press('Shift+F10')
    const menu = page.getByRole('menu', { name: '任务操作' })
    await menu.waitFor()
    await expect.poll(() => page.evaluate(() => document.activeElement?.getAttribute('role'))).toBe('menuitem')
    await page.keyboard.press('Escape')
    await menu.waitFor({ state: 'detached' })
    expect(await focused.getAttribute('data-row-id')).toBe(rowId)
  })

  it('rings the row the arrow keys move to, inside the list where the scroller cannot clip it', async () => {
    for (const title of ['焦点任务 甲', '焦点任务 乙', '焦点任务 丙']) await makeTask({ title, status: 'completed' })
    const page = await openBoard()
    const list = page.getByRole('listbox', { name: '任务列表' })
    await list.getByRole('option').first().focus()
    await page.keyboard.press('ArrowDown')
    const focused = page.locator('[data-row-id]:focus')
    await expect.poll(() => focused.getAttribute('aria-posinset', { timeout: 2000 })).toBe('2')
    const ring = await focused.evaluate((element) => {
      const style = getComputedStyle(element)
      const reach = parseFloat(style.outlineOffset) + parseFloat(style.outlineWidth)
      const row = element.getBoundingClientRect()
      const scroller = element.closest('[data-task-scroller]')!.getBoundingClientRect()
      return {
        style: style.outlineStyle,
        width: parseFloat(style.outlineWidth),
        colour: style.outlineColor,
        insideScroller: row.left - reach >= scroller.left - 0.5 && row.right + reach <= scroller.right + 0.5,
      }
    })
    expect(ring).toMatchObject({ style: 'solid', insideScroller: true })
    expect(ring.width).toBeGreaterThanOrEqual(2)
    expect(ring.colour).not.toMatch(/rgba\(.*, 0\)$|transparent/)
  })
})

describe('finding and acting on many tasks', () => {
  const shownIds = async (page: Page) =>
    await page.locator('[data-row-id]').evaluateAll((rows) => rows.map((r) => Number(r.getAttribute('data-row-id'))))
  const matchCount = (page: Page) => page.locator('[data-footer-capsule] span[title^="匹配"]').getAttribute('title')

  it('narrows the list by id, title and account, counts the matches, and clears with Escape', async () => {
    const apple = await makeTask({ title: '检索用 苹果手机壳', account: 'acct-find-a', status: 'completed' })
    const pear = await makeTask({ title: '检索用 梨形挂件', account: 'acct-find-b', status: 'completed' })
    const plum = await makeTask({ title: '检索用 李子抱枕', account: 'acct-find-a', status: 'failed', error: '上传失败' })
    const page = await openBoard()
    await row(page, plum.id).waitFor()
    const before = (await shownIds(page)).length

    // Ctrl+F from anywhere on the page opens the field.
    await page.keyboard.press('Control+f')
    const field = page.getByRole('searchbox', { name: '搜索任务' })
    await expect.poll(() => field.evaluate((input) => input === document.activeElement)).toBe(true)
    await field.fill('检索用')
    await expect.poll(() => shownIds(page)).toEqual([plum.id, pear.id, apple.id])
    expect(await matchCount(page)).toBe('匹配 3')

    await field.fill('acct-find-a')
    await expect.poll(() => shownIds(page)).toEqual([plum.id, apple.id])
    // The status filters still apply to what the search finds.
    await filterButton(page, '已失败').click()
    await expect.poll(() => shownIds(page)).toEqual([plum.id])
    expect(await matchCount(page)).toBe('匹配 1')
    await filterButton(page, '全部').click()

    await field.fill(`#${pear.id}`)
    await expect.poll(() => shownIds(page)).toEqual([pear.id])
    await field.fill('没有这样的任务')
    await page.getByText('没有匹配的任务').waitFor()

    await field.press('Escape')
    expect(await field.inputValue()).toBe('')
    await expect.poll(async () => (await shownIds(page)).length).toBe(before)
    expect(await page.locator('[data-footer-capsule] span[title^="匹配"]').count()).toBe(0)

    // "/" from the list opens it again.
    await row(page, plum.id).focus()
    await page.keyboard.press('/')
    await expect.poll(() => field.evaluate((input) => input === document.activeElement)).toBe(true)
  })

  it('retries a selection of failed tasks, a few at a time, and sums up the one the server refused', async () => {
    const failed = []
    for (const name of ['甲', '乙', '丙']) failed.push(await makeTask({ title: `批量重试 ${name}`, status: 'failed', error: '上传失败' }))
    // The running task waits for a login code, so it is still running however long the page takes to open.
    await nextOutcomes('captcha')
    const running = await makeTask({ title: '批量重试 运行中', status: 'processing', started_at: '2024-05-01 10:00:00' })
    const page = await openBoard()
    await page.getByRole('searchbox', { name: '搜索任务' }).fill('批量重试')
    await expect.poll(() => shownIds(page)).toEqual([running.id, ...failed.map((task) => task.id).reverse()])

    // Shift+arrows from the first row select all four; Ctrl+click takes the running one out again.
    await row(page, running.id).click()
    for (let step = 0; step < 3; step += 1) await page.keyboard.press('Shift+ArrowDown')
    const bar = page.getByRole('toolbar', { name: '批量操作' })
    await expect.poll(() => bar.locator('[data-selected-count]').innerText()).toBe('已选 4 个任务')
    expect(await bar.locator('[data-bulk="retry"]').innerText()).toBe('重试 3')
    expect(await bar.locator('[data-bulk="cancel"]').innerText()).toBe('取消 1')
    await row(page, running.id).click({ modifiers: ['Control'] })
    await expect.poll(() => bar.locator('[data-selected-count]').innerText()).toBe('已选 3 个任务')
    expect(await bar.locator('[data-bulk="cancel"]').isDisabled()).toBe(true)
    expect(await page.locator('[aria-selected="true"]').count()).toBe(3)
    expect(await seriousAxeFindings(page)).toEqual([])

    const refused = failed[1]
    expect(
      (
        await env.simControl('POST', '/__sim/fail-next', {
          status: 409,
          path: `/tasks/${refused.id}/retry`,
          body: { detail: '店铺正在维护，暂不能重试' },
        })
      ).status,
    ).toBe(204)
    await bar.locator('[data-bulk="retry"]').click()
    const confirm = page.getByRole('dialog', { name: '重试 3 个任务？' })
    await confirm.getByRole('button', { name: '确认重试 3 个任务' }).click()

    const summary = page.getByRole('dialog', { name: '重试完成：2 个成功，1 个失败' })
    await summary.waitFor()
    expect(await summary.locator('[data-bulk-summary]').innerText()).toContain('店铺正在维护，暂不能重试（1 个）')
    expect(await summary.locator('[data-bulk-summary]').innerText()).toContain(`任务 ${refused.id}`)
    expect(await seriousAxeFindings(page)).toEqual([])
    await summary.getByRole('button', { name: '关闭' }).last().click()

    // The refused task stays selected, ready to try again; the others went back to the queue.
    await expect.poll(() => bar.locator('[data-selected-count]').innerText()).toBe('已选 1 个任务')
    expect(await statusOf(page, refused.id)).toBe('failed')
    for (const task of [failed[0], failed[2]]) await expect.poll(() => statusOf(page, task.id)).not.toBe('failed')
    await page.keyboard.press('Escape')
    await bar.waitFor({ state: 'detached' })
  })
})

describe('actions in view', () => {
  const rowTops = (page: Page) =>
    page.locator('[data-row-id]').evaluateAll((rows) => rows.map((r) => [r.getAttribute('data-row-id'), r.getBoundingClientRect().top]))

  it('opens the same row menu from the row\'s "更多" button, under the button, by mouse and keyboard', async () => {
    const failed = await makeTask({ title: '更多按钮的任务', status: 'failed', error: '上传失败' })
    const page = await openBoard()
    await page.getByRole('searchbox', { name: '搜索任务' }).fill('更多按钮的任务')
    await expect.poll(() => page.locator('[data-row-id]').count()).toBe(1)
    const rightClickMenu = await openMenu(page, failed.id)
    const entries = await rightClickMenu.getByRole('menuitem').allInnerTexts()
    await page.keyboard.press('Escape')
    await rightClickMenu.waitFor({ state: 'detached' })

    // The row is selected first: pressing its button must not reach the row, whose plain click would clear that.
    await row(page, failed.id).click({ modifiers: ['Control'] })
    const bar = page.getByRole('toolbar', { name: '批量操作' })
    await bar.waitFor()
    const more = page.getByRole('button', { name: '更多', exact: true })
    expect(await more.count()).toBe(1)
    expect(await more.isVisible()).toBe(true)
    await more.click()
    const menu = page.getByRole('menu', { name: '任务操作' })
    await menu.waitFor()
    expect(await menu.getByRole('menuitem').allInnerTexts()).toEqual(entries)
    expect(await more.getAttribute('aria-expanded')).toBe('true')
    const [button, box] = [(await more.boundingBox())!, (await page.locator('[data-row-menu]').boundingBox())!]
    expect(box.y).toBeGreaterThanOrEqual(button.y + button.height)
    expect(Math.abs(box.x + box.width - (button.x + button.width))).toBeLessThanOrEqual(1)
    expect(await bar.locator('[data-selected-count]').innerText()).toBe('已选 1 个任务')
    // A second press closes the menu.
    await more.click()
    await menu.waitFor({ state: 'detached' })

    // Tab goes from the row to its button; Enter opens the menu and Escape gives the focus back.
    await row(page, failed.id).focus()
    await page.keyboard.press('Tab')
    await expect.poll(() => page.evaluate(() => document.activeElement?.getAttribute('data-row-more'))).toBe(String(failed.id))
    await page.keyboard.press('Enter')
    await menu.waitFor()
    await expect.poll(() => page.evaluate(() => document.activeElement?.getAttribute('role'))).toBe('menuitem')
    await page.keyboard.press('Escape')
    await menu.waitFor({ state: 'detached' })
    expect(await page.evaluate(() => document.activeElement?.getAttribute('data-row-more'))).toBe(String(failed.id))
    expect(await seriousAxeFindings(page)).toEqual([])
  })

  it('floats the selection bar over the list, so selecting moves no row, and asks for a bulk retry in the primary tone', async () => {
    for (let index = 0; index < 14; index += 1) await makeTask({ title: `选择栏任务 ${index}`, status: 'failed', error: '上传失败' })
    const page = await openBoard()
    await page.getByRole('searchbox', { name: '搜索任务' }).fill('选择栏任务')
    await expect.poll(async () => (await rowTops(page)).length).toBeGreaterThan(3)
    const before = await rowTops(page)

    const second = Number(before[1][0])
    await row(page, second).click({ modifiers: ['Control'] })
    const bar = page.getByRole('toolbar', { name: '批量操作' })
    await bar.waitFor()
    expect(await rowTops(page)).toEqual(before)
    const [barBox, listBox] = [(await bar.boundingBox())!, (await page.locator('[data-task-scroller]').boundingBox())!]
    expect(barBox.y + barBox.height).toBeLessThanOrEqual(listBox.y + listBox.height)
    expect(barBox.y).toBeGreaterThan(listBox.y + listBox.height / 2)

    // The last row can still be scrolled clear of the bar.
    await page.locator('[data-task-scroller]').evaluate((element) => (element.scrollTop = element.scrollHeight))
    const last = page.locator('[data-row-id]').last()
    await expect.poll(async () => (await last.boundingBox())!.y + (await last.boundingBox())!.height).toBeLessThanOrEqual(barBox.y)

    // Retrying can be undone by the queue: primary; deleting cannot: red.
    for (const [action, variant] of [
      ['retry', 'primary'],
      ['delete', 'danger'],
    ] as const) {
      await bar.locator(`[data-bulk="${action}"]`).click()
      const confirm = page.getByRole('dialog', { name: /1 个任务？$/ })
      await confirm.waitFor()
      expect(await confirm.getByRole('button', { name: /^确认/ }).getAttribute('data-variant')).toBe(variant)
      await confirm.getByRole('button', { name: '返回' }).click()
      await confirm.waitFor({ state: 'detached' })
    }
  })
})
