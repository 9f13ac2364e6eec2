// The task editor in Chromium against a real sim: a failed task fixed and retried, a SKU picture
// that stays on its card through a reorder, sharing an account with a user space, a task that
// starts running while it is open.
import { afterEach, beforeAll, describe, expect, it } from 'vitest'
import type { Locator, Page } from 'playwright-core'
import { E2E_OPERATOR_TOKEN, useBrowserEnv } from './fixtures'
import { seriousAxeFindings } from './axe'
import { accountStoreOf } from '../../sim/accountStore'
import { taskQueueOf } from '../../sim/taskQueue'

// Normal pace, so a task the worker takes stays running while the test looks at it.
const env = useBrowserEnv({ seed: 'empty', speed: 1 })

const pageErrors: string[] = []
afterEach(() => {
  expect(pageErrors.splice(0)).toEqual([])
})

const SPACE = { id: 'u-editor', name: '编辑测试店铺' }

beforeAll(() => {
  const state = env.sim.state
  state.addUser({ ...SPACE, role: 'user' })
  const accounts = accountStoreOf(state)
  for (const [platform, id, owner] of [
    ['qn', 'qn-flagship', 'admin'],
    ['qn', 'qn-second', 'admin'],
    ['dy', 'dy-official', 'admin'],
    ['qn', 'space-qn', SPACE.id],
  ] as const) {
    accounts.add({ platform, id, owner, username: `${id}_login`, password: 'x', enabled: true })
  }
})

interface SimTaskFields {
  [field: string]: unknown
}

async function makeTask(fields: SimTaskFields): Promise<number> {
  const response = await env.simControl('POST', '/__sim/tasks', {
    announce: true,
    status: 'failed',
    error: '发布失败：价格不合法',
    ...fields,
  })
  expect(response.status).toBe(201)
  return ((await response.json()) as { id: number }).id
}

function stored(id: number): Record<string, any> {
  return taskQueueOf(env.sim.state).get(id) as Record<string, any>
}

async function openBoard(): Promise<Page> {
  const page = await env.openPanel({ token: E2E_OPERATOR_TOKEN, path: '/tasks' })
  page.on('pageerror', (error) => pageErrors.push(error.message))
  await page.getByRole('listbox', { name: '任务列表' }).waitFor()
  return page
}

function row(page: Page, id: number): Locator {
  return page.locator(`[data-row-id="${id}"]`)
}

/** Every entry point of the board opens the editor: a double click, the row menu, Enter. */
async function openEditor(page: Page, id: number, via: 'double-click' | 'menu' | 'enter' = 'double-click'): Promise<Locator> {
  if (via === 'double-click') {
    await row(page, id).dblclick()
  } else if (via === 'menu') {
    await row(page, id).click({ button: 'right' })
    await page.getByRole('menu', { name: '任务操作' }).getByRole('menuitem', { name: '编辑任务' }).click()
  } else {
    await row(page, id).focus()
    await page.keyboard.press('Enter')
  }
  const dialog = page.getByRole('dialog', { name: '编辑任务属性' })
  await dialog.waitFor()
  return dialog
}

async function axeClean(page: Page): Promise<void> {
  // After the fade-in: half-transparent text would be measured as low contrast.
  await page.waitForTimeout(400)
  expect(await seriousAxeFindings(page, '[role="dialog"]')).toEqual([])
}

function card(dialog: Locator, index: number): Locator {
  return dialog.locator(`[data-sku-index="${index}"]`)
}

describe('task editor', () => {
  it('fixes the price of a failed task, which shows on the board at once, and retries it', async () => {
    const id = await makeTask({
      title: '改价商品',
      price: '0',
      colors: ['红'],
      merchant_code: 'A1',
      input_paths: ['uploads/x/a.png'],
      size: ['S', 'M'],
    })
    const page = await openBoard()
    const dialog = await openEditor(page, id)
    expect(await dialog.getByText(`任务 ${id} · 发布商品`).count()).toBe(1)
    await axeClean(page)

    // A refused save shows every message of the server's list.
    await env.simControl('POST', '/__sim/fail-next', {
      status: 422,
      path: `/tasks/${id}`,
      body: { detail: [{ msg: '价格必须大于 0' }, { msg: '标题过长' }] },
    })
    await card(dialog, 0).getByLabel('价格').fill('49.9')
    await dialog.getByLabel('货号').fill('B7')
    await dialog.getByRole('button', { name: '保存', exact: true }).click()
    const alert = dialog.getByRole('alert')
    await alert.waitFor()
    expect(await alert.getByRole('listitem').allTextContents()).toEqual(['价格必须大于 0', '标题过长'])

    await dialog.getByRole('button', { name: '保存', exact: true }).click()
    await dialog.waitFor({ state: 'detached' })
    // The typed code gets the mark the task record needs.
    expect(stored(id)).toMatchObject({ price: '49.9', merchant_code: 'B7#', size: ['S', 'M'] })
    await expect.poll(() => row(page, id).textContent()).toContain('49.9')

    await row(page, id).click({ button: 'right' })
    await page.getByRole('menu', { name: '任务操作' }).getByRole('menuitem', { name: '重试' }).click()
    await expect.poll(() => stored(id).status).not.toBe('failed')
    expect(stored(id).price).toBe('49.9')
  })

  it('keeps a SKU picture on its card when the cards are reordered while it uploads', async () => {
    const id = await makeTask({
      title: '换图商品',
      colors: ['红', '蓝'],
      price: '10 20',
      input_paths: ['uploads/x/a.png', 'uploads/x/b.png'],
    })
    const page = await openBoard()
    const dialog = await openEditor(page, id)
    await card(dialog, 1).waitFor()

    let release = () => {}
    const released = new Promise<void>((resolve) => (release = resolve))
    await page.route('**/files/upload', async (route) => {
      await released
      await route.continue().catch(() => undefined)
    })
    const png = Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==', 'base64')
    await card(dialog, 1).locator('input[type="file"]').setInputFiles({ name: 'blue-new.png', mimeType: 'image/png', buffer: png })
    await dialog.getByText('上传中 1').waitFor()
    const save = dialog.getByRole('button', { name: '保存', exact: true })
    expect(await save.isDisabled()).toBe(true)

    // The blue card moves to the front while its picture is still on the way.
    await card(dialog, 1).dragTo(card(dialog, 0))
    await expect.poll(() => card(dialog, 0).getByLabel('SKU 名称').inputValue()).toBe('蓝')
    expect(await dialog.getByText('上传中 1').count()).toBe(1)
    expect(await save.isDisabled()).toBe(true)

    release()
    await card(dialog, 0).getByRole('img', { name: 'blue-new.png' }).waitFor()
    expect(await card(dialog, 1).getByRole('img', { name: 'blue-new.png' }).count()).toBe(0)
    await page.unroute('**/files/upload')
    await save.click()
    await dialog.waitFor({ state: 'detached' })
    const task = stored(id)
    expect(task.colors).toEqual(['蓝', '红'])
    expect(task.price).toBe('20 10')
    expect(task.sku_images[0]).toMatch(/\/blue-new\.png$/)
    expect(task.sku_images[1]).toBe('uploads/x/a.png')
    // Only the order of the cards changed, not the materials.
    expect('smart_sort' in task ? task.smart_sort : undefined).not.toBe(false)
  })

  it('puts the materials in order by pointer, which the worker must then keep', async () => {
    const id = await makeTask({
      title: '排序素材',
      input_paths: ['uploads/x/one.png', 'uploads/x/two.png', 'uploads/x/three.png'],
      smart_sort: true,
    })
    const page = await openBoard()
    const dialog = await openEditor(page, id)
    const tiles = dialog.getByRole('list', { name: '本地素材顺序' }).getByRole('listitem')
    await expect.poll(() => tiles.count()).toBe(4)
    const from = (await tiles.nth(2).boundingBox())!
    const to = (await tiles.nth(0).boundingBox())!
    await page.mouse.move(from.x + from.width / 2, from.y + from.height / 2)
    await page.mouse.down()
    await page.mouse.move(from.x + from.width / 2 - 10, from.y + from.height / 2, { steps: 3 })
    await page.mouse.move(to.x + to.width / 2, to.y + to.height / 2, { steps: 8 })
    await page.mouse.up()
    await expect.poll(() => tiles.nth(0).getAttribute('aria-label')).toBe('第 1 个素材：three.png')
    await dialog.getByRole('button', { name: '保存', exact: true }).click()
    await dialog.waitFor({ state: 'detached' })
    expect(stored(id)).toMatchObject({ input_paths: ['uploads/x/three.png', 'uploads/x/one.png', 'uploads/x/two.png'], smart_sort: false })
  })

  it("offers to share an unshared account with the task's user space, and saves after confirming", async () => {
    const id = await makeTask({
      title: '店铺任务',
      user_id: SPACE.id,
      user_display_name: SPACE.name,
      platform: 'qn',
      account: 'space-qn',
      input_paths: ['uploads/x/a.png'],
    })
    const page = await openBoard()
    const dialog = await openEditor(page, id, 'menu')

    // The accounts of the task's platform, from every space the operator sees.
    await dialog.getByLabel('账号').click()
    const options = dialog.getByRole('listbox').getByRole('option')
    await expect.poll(() => options.allTextContents()).toEqual(['选择账号', 'qn-flagship', 'qn-second', 'space-qn'])
    await options.filter({ hasText: 'qn-flagship' }).click()
    await dialog.getByRole('button', { name: '保存', exact: true }).click()

    const ask = page.getByRole('dialog', { name: '授权账号使用' })
    await ask.waitFor()
    expect(await ask.textContent()).toContain(`账号 qn-flagship 不在用户空间 ${SPACE.name} 中。是否将此账号授权给用户空间使用？`)
    expect(await ask.textContent()).toContain('来源空间：管理员')
    expect(await ask.textContent()).toContain(`目标空间：${SPACE.name}`)
    await axeClean(page)
    expect(stored(id).account).toBe('space-qn')

    await ask.getByRole('button', { name: '确认授权并保存' }).click()
    await ask.waitFor({ state: 'detached' })
    await dialog.waitFor({ state: 'detached' })
    expect(stored(id).account).toBe('qn-flagship')
    expect(accountStoreOf(env.sim.state).find('admin', 'qn', 'qn-flagship')?.granted).toEqual([SPACE.id])
    await expect.poll(() => row(page, id).textContent()).toContain('qn-flagship')
  })

  it('edits a content task made from links: links, content type and item ids', async () => {
    const id = await makeTask({
      type: 'publish-content',
      title: '种草笔记',
      url: 'https://v.example.com/a1',
      content_type: '种草',
      item_ids: ['1001'],
    })
    const page = await openBoard()
    const dialog = await openEditor(page, id)
    expect(await dialog.getByText(`任务 ${id} · 发布内容 · 种草`).count()).toBe(1)
    await dialog.getByLabel('素材信息').fill('https://v.example.com/a1\nhttps://v.example.com/b2')
    await dialog.getByLabel('内容类型').click()
    await dialog.getByRole('option', { name: '搜推' }).click()
    await dialog.getByRole('textbox', { name: '商品 ID' }).fill('2002 ')
    await axeClean(page)
    await dialog.getByRole('button', { name: '保存', exact: true }).click()
    await dialog.waitFor({ state: 'detached' })
    expect(stored(id)).toMatchObject({
      url: 'https://v.example.com/a1\nhttps://v.example.com/b2',
      content_type: '搜推',
      item_ids: ['1001', '2002'],
    })
  })

  it('turns read-only when the task starts running while it is open', async () => {
    const id = await makeTask({ title: '即将运行', colors: ['红'], price: '10', input_paths: ['uploads/x/a.png'] })
    const page = await openBoard()
    const dialog = await openEditor(page, id, 'enter')
    const save = dialog.getByRole('button', { name: '保存', exact: true })
    expect(await save.isDisabled()).toBe(false)

    // The next run waits for a text-message code, so the task stays running.
    expect((await env.simControl('POST', '/__sim/task-runner/outcomes', { outcomes: ['captcha'] })).status).toBe(204)
    const retried = await fetch(`${env.sim.url}/tasks/${id}/retry`, { method: 'POST', headers: { 'X-Kovra-Token': E2E_OPERATOR_TOKEN } })
    expect(retried.status).toBe(200)

    await dialog.getByText('运行中的任务需要先取消，才可以修改字段。').waitFor()
    expect(await save.isDisabled()).toBe(true)
    expect(await dialog.getByLabel('标题').isDisabled()).toBe(true)
    expect(await dialog.getByRole('button', { name: '删除任务' }).isDisabled()).toBe(true)
    expect(await dialog.getByRole('button', { name: '移除 a.png' }).count()).toBe(0)
    await axeClean(page)

    await dialog.getByRole('button', { name: '取消', exact: true }).click()
    await dialog.waitFor({ state: 'detached' })
    // A running task does not open at all.
    await row(page, id).dblclick()
    await page.waitForTimeout(300)
    expect(await page.getByRole('dialog', { name: '编辑任务属性' }).count()).toBe(0)
    await fetch(`${env.sim.url}/tasks/${id}/cancel`, { method: 'POST', headers: { 'X-Kovra-Token': E2E_OPERATOR_TOKEN } })
  })
})
