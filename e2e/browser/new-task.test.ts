// The new-task flow in Chromium against a real sim: goods from local pictures, content from
// links, the AI source, validation, upload progress and cancel, folder drops and pastes.
import { afterEach, beforeAll, describe, expect, it } from 'vitest'
import type { Page } from 'playwright-core'
import { E2E_OPERATOR_TOKEN, useBrowserEnv } from './fixtures'
import { seriousAxeFindings } from './axe'
import { accountStoreOf } from '../../sim/accountStore'
import { taskQueueOf } from '../../sim/taskQueue'
import { EXPECTED_TILES, FOLDER_DROP, TILE_CAPTIONS, TILE_PICTURES, transferExpression } from '../shared/syntheticTransfer'

const env = useBrowserEnv({ seed: 'empty' })

const pageErrors: string[] = []
afterEach(() => {
  expect(pageErrors.splice(0)).toEqual([])
})

beforeAll(() => {
  const accounts = accountStoreOf(env.sim.state)
  for (const [platform, id, label] of [
    ['qn', 'qn-flagship', '旗舰店(千牛)'],
    ['qn', 'qn-outlet', '折扣店 (QN/千牛)'],
    ['pdd', 'pdd-main', '拼多多主店'],
  ] as const) {
    accounts.add({ platform, id, owner: 'admin', label, username: `${id}_login`, password: 'x', enabled: true })
  }
})

function tasksInSim(): Array<Record<string, any>> {
  return [...taskQueueOf(env.sim.state).all()] as Array<Record<string, any>>
}

function clearTasks(): void {
  taskQueueOf(env.sim.state).clear()
}

async function openFlow(type: 'publish-item' | 'publish-content'): Promise<Page> {
  clearTasks()
  const page = await env.openPanel({ token: E2E_OPERATOR_TOKEN, path: `/new/${type}` })
  page.on('pageerror', (error) => pageErrors.push(error.message))
  await page.locator('[data-new-task-flow]').waitFor()
  return page
}

function pictures(...names: string[]) {
  // A real 1×1 PNG, so previews decode.
  const png = Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==', 'base64')
  return names.map((name) => ({ name, mimeType: 'image/png', buffer: png }))
}

async function pickLocal(page: Page, ...names: string[]): Promise<void> {
  await page.locator('[data-local-drop-zone] input[type="file"]').setInputFiles(pictures(...names))
  await page.getByRole('list', { name: '本地素材（可拖拽调整顺序）' }).waitFor()
}

async function nextStep(page: Page): Promise<void> {
  await page.getByRole('button', { name: '下一步' }).click()
  await page.getByRole('heading', { name: /发布选项|内容选项/ }).waitFor()
}

function account(page: Page, name: string) {
  return page.getByRole('checkbox', { name: new RegExp(name) })
}

async function axeClean(page: Page): Promise<void> {
  expect(await seriousAxeFindings(page, '[data-new-task-flow]')).toEqual([])
}

describe('new task flow', () => {
  it('creates one goods task per account from local pictures, and they appear on the board', async () => {
    const page = await openFlow('publish-item')
    await pickLocal(page, 'front.png', 'back.png')
    await expect.poll(() => page.locator('[data-tile-index]').count()).toBe(2)
    await axeClean(page)
    expect(await page.getByRole('heading', { level: 1, name: '发布商品' }).isVisible()).toBe(true)
    expect(await page.locator('[data-current-flow="/new/publish-item"]').count()).toBe(1)
    await nextStep(page)
    // Step 2 starts on its first field, the first account.
    await expect
      .poll(() => page.evaluate(() => (document.activeElement as HTMLElement | null)?.innerText.trim().split(/\s/)[0]))
      .toBe('旗舰店')

    // Platform tags are stripped from the labels; the alias that the board shows stands beside.
    expect(await account(page, '^旗舰店').innerText()).toMatch(/^旗舰店\s+qn-flagship\s+qn-flagship_login$/)
    await account(page, '^旗舰店').click()
    await account(page, '^折扣店').click()
    await page.getByLabel('商品标题', { exact: true }).fill('夏季宽松短袖T恤')
    await page.getByRole('switch').uncheck()
    await page.getByRole('group', { name: '尺码' }).getByRole('button', { name: 'M', exact: true }).click()
    await page.getByRole('group', { name: '尺码' }).getByRole('button', { name: 'L', exact: true }).click()
    await page.getByLabel('价格').first().fill('99')
    await expect.poll(() => page.getByLabel('价格').count()).toBeGreaterThan(0)
    await axeClean(page)
    await page.getByRole('button', { name: '提交入队' }).click()

    await page.waitForURL('**/tasks')
    await expect.poll(() => page.locator('[data-row-id]').count()).toBe(2)
    const created = tasksInSim()
    expect(created.map((task) => task.account).sort()).toEqual(['qn-flagship', 'qn-outlet'])
    expect(created[0]).toMatchObject({ type: 'publish-item', title: '夏季宽松短袖T恤', size: ['M', 'L'] })
    expect(created[0].input_paths).toHaveLength(2)
    expect(created[0].sku_images[0]).toMatch(/^uploads\//)

    // The board and the accounts page name the chosen account the same way: alias, then label.
    const flagshipBadge = page.locator('[data-row-id]').filter({ hasText: 'qn-flagship' }).locator('[data-badge="account"]')
    await expect.poll(() => flagshipBadge.innerText()).toMatch(/^qn-flagship\s*旗舰店$/)
    const accountsPage = await env.openPanel({ token: E2E_OPERATOR_TOKEN, path: '/accounts' })
    const row = accountsPage.locator('[data-account-row][data-account-key="qn:qn-flagship"] [data-account-name]')
    await expect.poll(() => row.innerText()).toMatch(/^qn-flagship\s*旗舰店$/)
  })

  it('creates a content task from links', async () => {
    const page = await openFlow('publish-content')
    await page.getByRole('navigation', { name: '素材来源' }).getByRole('button', { name: '素材链接' }).click()
    await page
      .getByLabel('链接输入')
      .fill('第一条 https://v.example.com/a1。第二条（https://v.example.com/b2） 重复 https://v.example.com/a1')
    await expect.poll(() => page.getByText('2 个').count()).toBe(1)
    await axeClean(page)
    await nextStep(page)
    await account(page, '^旗舰店').click()
    // Content mode chooses one account: a second click elsewhere replaces the first.
    await account(page, '^折扣店').click()
    expect(await account(page, '^旗舰店').getAttribute('aria-checked')).toBe('false')
    await page.getByPlaceholder('商品ID，最多6个，可用空格或回车分隔').fill('123456 ')
    await axeClean(page)
    await page.getByRole('button', { name: '提交入队' }).click()
    await page.waitForURL('**/tasks')
    const [task] = tasksInSim()
    expect(task).toMatchObject({
      type: 'publish-content',
      account: 'qn-outlet',
      content_type: '种草',
      url: 'https://v.example.com/a1\nhttps://v.example.com/b2',
      item_ids: ['123456'],
    })
  })

  it('creates one task per chosen AI template from the product picture', async () => {
    const page = await openFlow('publish-item')
    await page.getByRole('navigation', { name: '素材来源' }).getByRole('button', { name: 'AI 生成' }).click()
    const templates = page.getByRole('list', { name: 'AI 模板' })
    await templates.waitFor()
    // The disabled template is left out; the built-in one without preview shows the generated cover.
    await expect.poll(() => templates.getByRole('button').count()).toBe(3)
    await expect.poll(() => templates.getByText('AI 自动生成').count()).toBe(1)
    await templates.getByRole('button', { name: '街拍模特' }).click()
    await templates.getByRole('button', { name: '智能场景' }).click()
    await page.locator('[data-ai-drop-zone] input[type="file"]').setInputFiles(pictures('product.png'))
    await page.getByRole('img', { name: 'product.png' }).waitFor()
    await axeClean(page)
    await nextStep(page)
    await account(page, '^拼多多主店').click()
    await page.getByLabel('商品标题', { exact: true }).fill('AI 生图商品')
    await page.getByRole('button', { name: '均码' }).click()
    await page.getByRole('button', { name: '提交入队' }).click()
    await page.waitForURL('**/tasks')
    const created = tasksInSim()
    expect(created.map((task) => task.ai_image_template_ids).sort()).toEqual([['sys-auto'], ['tpl-street']])
    expect(created.every((task) => task.sku_images.length === 0 && task.input_paths.length === 1)).toBe(true)
  })

  it('lists every missing field that matters, in order, and sends nothing', async () => {
    const page = await openFlow('publish-item')
    await pickLocal(page, 'a.png')
    await nextStep(page)
    await page.getByLabel('价格').first().fill('0')
    await page.getByRole('button', { name: '提交入队' }).click()
    const dialog = page.getByRole('dialog', { name: '发布参数有误' })
    await dialog.waitFor()
    expect(await dialog.getByRole('listitem').allTextContents()).toEqual([
      '请至少选择一个发布账号。',
      '请填写商品标题。',
      '请至少选择两个商品尺码，或开启均码。',
      '价格仅支持大于 0 的数字，最多保留两位小数。',
    ])
    // After the dialog's fade-in: half-transparent text would be measured as low contrast.
    await page.waitForTimeout(400)
    expect(await seriousAxeFindings(page, '[role="dialog"]')).toEqual([])
    // Its one button has the focus: Enter answers it.
    await page.keyboard.press('Enter')
    await dialog.waitFor({ state: 'hidden' })
    expect(tasksInSim()).toEqual([])

    // The fields it named stay marked until they are right.
    const marked = (selector: string) => page.locator(selector).evaluate((element) => element.classList.contains('kv-invalid'))
    expect(await marked('[data-flow-accounts]')).toBe(true)
    expect(await marked('#goods-title')).toBe(true)
    await page.getByLabel('商品标题', { exact: true }).fill('标题')
    await expect.poll(() => marked('#goods-title')).toBe(false)
    // Two accounts without sizes: said under the sizes before the next submission.
    await account(page, '^旗舰店').click()
    await account(page, '^折扣店').click()
    expect(await marked('[data-flow-accounts]')).toBe(false)
    await expect.poll(() => page.locator('[data-sizes-note]').textContent()).toContain('已选择 2 个账号，每个账号的任务都需要尺码')
    await page.getByRole('button', { name: '均码' }).click()
    await expect.poll(() => page.locator('[data-sizes-note]').count()).toBe(0)
    expect(await marked('[role="group"][aria-label="尺码"] >> xpath=..')).toBe(false)
  })

  it('shows upload progress, and a cancelled upload creates no task; submitting again sends only what is missing', async () => {
    const page = await openFlow('publish-item')
    await pickLocal(page, 'one.png', 'two.png')
    await nextStep(page)
    await account(page, '^旗舰店').click()
    await page.getByLabel('商品标题', { exact: true }).fill('取消上传')
    await page.getByRole('button', { name: '均码' }).click()

    // The upload is held back until the test lets it go, so it is surely running when cancelled.
    let held = 0
    let release = () => {}
    const released = new Promise<void>((resolve) => (release = resolve))
    await page.route('**/files/upload', async (route) => {
      held += 1
      await released
      await route.continue().catch(() => undefined)
    })
    await page.getByRole('button', { name: '提交入队' }).click()
    const progress = page.getByRole('status', { name: '提交进度' })
    await progress.getByText(/正在上传/).waitFor()
    await progress.getByRole('button', { name: '取消上传' }).click()
    const dialog = page.getByRole('dialog', { name: '文件上传失败' })
    await dialog.waitFor()
    expect(await dialog.textContent()).toContain('上传已取消')
    await dialog.getByRole('button', { name: '知道了' }).click()
    expect(held).toBe(1)
    expect(tasksInSim()).toEqual([])

    release()
    await page.unroute('**/files/upload')
    // The failed local upload returned the flow to step 1; go on again.
    await nextStep(page)
    await page.getByRole('button', { name: '提交入队' }).click()
    await page.waitForURL('**/tasks')
    expect(tasksInSim()).toHaveLength(1)
  })

  it('a dropped folder gives one tile per folder name, and a paste adds a picture', async () => {
    const page = await openFlow('publish-item')
    await page.evaluate(transferExpression('drop', '[data-local-drop-zone]', FOLDER_DROP))
    await expect.poll(() => page.evaluate(TILE_CAPTIONS)).toEqual(EXPECTED_TILES)
    await page.evaluate(transferExpression('paste', 'body', ['pasted.png']))
    await expect.poll(() => page.evaluate(TILE_CAPTIONS)).toEqual([...EXPECTED_TILES, '第 4 项：pasted.png'])
    await expect.poll(() => page.evaluate(TILE_PICTURES)).toEqual(['thumbnail', 'thumbnail', 'thumbnail', 'thumbnail'])
  })

  it('tiles show small copies of large pictures, and the file sign for a picture that cannot be decoded', async () => {
    const page = await openFlow('publish-item')
    await page.evaluate(transferExpression('paste', 'body', ['large.png', 'broken.png', 'small.png']))
    await expect.poll(() => page.evaluate(TILE_PICTURES)).toEqual(['thumbnail', 'file', 'thumbnail'])
  })
})
