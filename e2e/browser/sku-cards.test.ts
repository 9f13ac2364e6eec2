// SKU cards in Chromium against a real sim: reordering by pointer and by keyboard in the new-task
// flow and the task editor keeps each price with its SKU; the premium card goes with the premium
// rule; the editor refuses a blank price that would hand the later prices to other cards.
import { afterEach, beforeAll, describe, expect, it } from 'vitest'
import type { Locator, Page } from 'playwright-core'
import { E2E_OPERATOR_TOKEN, useBrowserEnv } from './fixtures'
import { seriousAxeFindings } from './axe'
import { accountStoreOf } from '../../sim/accountStore'
import { taskQueueOf } from '../../sim/taskQueue'

const env = useBrowserEnv({ seed: 'empty' })

const pageErrors: string[] = []
afterEach(() => {
  expect(pageErrors.splice(0)).toEqual([])
})

beforeAll(() => {
  const accounts = accountStoreOf(env.sim.state)
  // The sim stores premium SKU on for the flagship's item defaults; the outlet has none.
  for (const [id, label] of [
    ['qn-flagship', '旗舰店'],
    ['qn-outlet', '折扣店'],
  ] as const) {
    accounts.add({ platform: 'qn', id, owner: 'admin', label, username: `${id}_login`, password: 'x', enabled: true })
  }
})

function tasksInSim(): Array<Record<string, any>> {
  return [...taskQueueOf(env.sim.state).all()] as Array<Record<string, any>>
}

async function open(path: string): Promise<Page> {
  const page = await env.openPanel({ token: E2E_OPERATOR_TOKEN, path })
  page.on('pageerror', (error) => pageErrors.push(error.message))
  return page
}

const PNG = Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==', 'base64')

/** Step 2 of a goods task from one local picture. */
async function goodsStepTwo(): Promise<Page> {
  taskQueueOf(env.sim.state).clear()
  const page = await open('/new/publish-item')
  await page.locator('[data-new-task-flow]').waitFor()
  await page.locator('[data-local-drop-zone] input[type="file"]').setInputFiles([{ name: 'front.png', mimeType: 'image/png', buffer: PNG }])
  await page.getByRole('button', { name: '下一步' }).click()
  await page.getByRole('heading', { name: '发布选项' }).waitFor()
  return page
}

function cards(scope: Page | Locator): Locator {
  return scope.getByRole('list', { name: 'SKU 卡片' }).locator('[data-sku-index]')
}

function names(scope: Page | Locator): Promise<string[]> {
  return cards(scope)
    .getByLabel('SKU 名称')
    .evaluateAll((inputs) => inputs.map((input) => (input as HTMLInputElement).value))
}

async function fillCard(scope: Page | Locator, index: number, name: string, price: string): Promise<void> {
  await cards(scope).nth(index).getByLabel('SKU 名称').fill(name)
  await cards(scope).nth(index).getByLabel('价格').fill(price)
}

/**
 * A press on one card and a sideways move onto another, as plain pointer events: the window's web
 * view does not start a native drag from every card, so this must reorder on its own.
 */
async function pointerMove(from: Locator, to: Locator): Promise<void> {
  await to.scrollIntoViewIfNeeded()
  await from.scrollIntoViewIfNeeded()
  const a = (await from.boundingBox())!
  const b = (await to.boundingBox())!
  const at = (box: typeof a, dx = 0) => ({
    clientX: box.x + box.width / 2 + dx,
    clientY: box.y + box.height / 3,
    button: 0,
    buttons: 1,
    pointerId: 1,
    isPrimary: true,
    bubbles: true,
  })
  const toLeft = b.x < a.x ? -1 : 1
  await from.dispatchEvent('pointerdown', at(a))
  await from.dispatchEvent('pointermove', at(a, 12 * toLeft))
  await to.dispatchEvent('pointermove', at(b))
  await to.dispatchEvent('pointerup', { ...at(b), buttons: 0 })
}

describe('SKU cards', () => {
  it('reorder by pointer and by keyboard in the flow, and every price is submitted with its SKU', async () => {
    const page = await goodsStepTwo()
    await page.getByRole('checkbox', { name: /^折扣店/ }).click()
    await page.getByLabel('商品标题', { exact: true }).fill('三色短袖')
    await page.getByRole('button', { name: '均码' }).click()

    await fillCard(page, 0, '红', '10')
    await page.getByRole('button', { name: /增加 SKU/ }).click()
    await fillCard(page, 1, '蓝', '20')
    await page.getByRole('button', { name: /增加 SKU/ }).click()
    await fillCard(page, 2, '绿', '30')
    expect(await names(page)).toEqual(['红', '蓝', '绿'])

    await pointerMove(cards(page).nth(2), cards(page).nth(0))
    await expect.poll(() => names(page)).toEqual(['绿', '红', '蓝'])

    // The handle is named for its card; arrows move the card and the focus stays on its handle.
    const handle = cards(page).nth(2).getByRole('button', { name: '调整蓝的顺序' })
    await handle.focus()
    await page.keyboard.press('ArrowLeft')
    await expect.poll(() => names(page)).toEqual(['绿', '蓝', '红'])
    await expect.poll(() => page.evaluate(() => document.activeElement?.getAttribute('aria-label'))).toBe('调整蓝的顺序')
    await expect
      .poll(() => page.locator('[aria-live="polite"]').filter({ hasText: '已移到' }).textContent())
      .toBe('蓝 已移到第 2 位，共 3 个')
    await page.keyboard.press('Home')
    await expect.poll(() => names(page)).toEqual(['蓝', '绿', '红'])
    expect(await seriousAxeFindings(page, '[data-new-task-flow]')).toEqual([])

    await page.getByRole('button', { name: '提交入队' }).click()
    await page.waitForURL('**/tasks')
    const [task] = tasksInSim()
    expect(task.colors).toEqual(['蓝', '绿', '红'])
    expect(task.price).toBe('20 30 10')
  })

  it('the premium card goes when the premium account is chosen away, and is not submitted', async () => {
    const page = await goodsStepTwo()
    await page.getByRole('checkbox', { name: /^旗舰店/ }).click()
    await expect
      .poll(() =>
        cards(page)
          .getByLabel('SKU 名称')
          .evaluateAll((inputs) => inputs.map((input) => (input as HTMLInputElement).placeholder)),
      )
      .toEqual(['SKU 1', 'SKU 2 优质版'])
    await page.getByRole('checkbox', { name: /^旗舰店/ }).click()
    await page.getByRole('checkbox', { name: /^折扣店/ }).click()
    await expect.poll(() => cards(page).count()).toBe(1)

    await page.getByLabel('商品标题', { exact: true }).fill('单色短袖')
    await page.getByRole('button', { name: '均码' }).click()
    await page.getByRole('button', { name: '提交入队' }).click()
    await page.waitForURL('**/tasks')
    const [task] = tasksInSim()
    expect(task.account).toBe('qn-outlet')
    expect(task.sku_images).toHaveLength(1)
    expect(task.merchant_code.split(' ')).toHaveLength(1)
  })

  it('the editor refuses a blank price before a priced card, then keeps every price on its SKU', async () => {
    const response = await env.simControl('POST', '/__sim/tasks', {
      status: 'failed',
      title: '两色',
      colors: ['红', '蓝'],
      price: '79',
      input_paths: ['uploads/x/a.png'],
    })
    const { id } = (await response.json()) as { id: number }
    const page = await open('/tasks')
    const editRow = page.locator(`[data-row-id="${id}"]`)
    await editRow.dblclick()
    const dialog = page.getByRole('dialog', { name: '编辑任务属性' })
    await dialog.waitFor()
    await cards(dialog).nth(1).waitFor()

    // The unpriced blue card goes first, by its handle; a card priced 85 is added.
    await cards(dialog).nth(1).getByRole('button', { name: '调整蓝的顺序' }).focus()
    await page.keyboard.press('ArrowLeft')
    await expect.poll(() => names(dialog)).toEqual(['蓝', '红'])
    await dialog.getByRole('button', { name: /增加 SKU/ }).click()
    await cards(dialog).nth(2).getByLabel('价格').fill('85')
    const save = dialog.getByRole('button', { name: '保存', exact: true })
    await save.click()
    await expect.poll(() => dialog.getByRole('alert').textContent()).toContain('SKU 价格不能在中间留空：请填写 蓝 的价格')
    expect(taskQueueOf(env.sim.state).get(id)?.price).toBe('79')

    await cards(dialog).nth(0).getByLabel('价格').fill('69')
    await save.click()
    await dialog.waitFor({ state: 'detached' })
    expect(taskQueueOf(env.sim.state).get(id)?.price).toBe('69 79 85')

    await editRow.dblclick()
    await dialog.waitFor()
    await cards(dialog).nth(2).waitFor()
    const prices = await cards(dialog)
      .getByLabel('价格')
      .evaluateAll((inputs) => inputs.map((input) => (input as HTMLInputElement).value))
    expect([await names(dialog), prices]).toEqual([
      ['蓝', '红', ''],
      ['69', '79', '85'],
    ])
  })
})
