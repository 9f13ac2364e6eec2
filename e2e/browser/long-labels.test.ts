// Server names of 100 000 characters without a break (template, processing choices, account,
// task, user space) in every screen that shows them: no screen becomes wider than the window,
// and each name is cut short on screen with its whole text as a tooltip.
import { afterEach, beforeAll, describe, expect, it } from 'vitest'
import type { Page } from 'playwright-core'
import { E2E_OPERATOR_TOKEN, useBrowserEnv } from './fixtures'
import { accountStoreOf } from '../../sim/accountStore'
import { aiTemplatesOf } from '../../sim/routes/aiImageTemplates'

const env = useBrowserEnv()

const pageErrors: string[] = []
afterEach(() => {
  expect(pageErrors.splice(0)).toEqual([])
})

/** A name that never wraps: one long run of letters after a short marker. */
const longName = (marker: string) => `${marker}${'W'.repeat(100_000)}`
const NAMES = {
  template: longName('长模板'),
  crop: longName('长裁剪'),
  watermark: longName('长水印'),
  account: longName('长账号'),
  login: longName('长登录'),
  task: longName('长任务'),
  userSpace: longName('长空间'),
}

beforeAll(async () => {
  const state = env.sim.state
  state.addUser({ id: 'u-long', name: NAMES.userSpace, role: 'user' })
  aiTemplatesOf(state).push({
    id: 'tpl-long',
    name: NAMES.template,
    enabled: true,
    is_system: true,
    preview_path: '',
    character_reference_path: '',
    prompt: '',
  })
  accountStoreOf(state).add({
    platform: 'qn',
    id: 'qn-long',
    owner: 'admin',
    label: NAMES.account,
    username: NAMES.login,
    password: 'x',
    enabled: true,
    granted: ['u-long'],
  })
  const labels = { nose: NAMES.crop, 'corner-badge': NAMES.watermark }
  expect((await env.simControl('PUT', '/__sim/processing/option-labels', { labels })).status).toBe(204)
  const task = await env.simControl('POST', '/__sim/tasks', {
    title: NAMES.task,
    account: 'qn-long',
    status: 'failed',
    error: '上传失败',
    announce: true,
  })
  expect(task.status).toBe(201)
})

interface Finding {
  /** Widest box of the document and of each scroller it holds, beyond the window's width. */
  tooWide: string[]
  /** Shown names without their whole text as a tooltip, or wider than the window. */
  labels: string[]
  shown: number
}

/** Looks at every element that shows one of the long names in its own text. */
function inspect(names: string[]): Finding {
  const boxName = (element: Element) => `${element.tagName.toLowerCase()}.${[...element.classList].slice(0, 5).join('.')}`
  const tooWide: string[] = []
  const scrolling = document.scrollingElement!
  if (scrolling.scrollWidth > innerWidth) tooWide.push(`document ${scrolling.scrollWidth}`)
  for (const element of document.querySelectorAll('[data-page-area], [role="dialog"], [role="listbox"]')) {
    if (element.scrollWidth > element.clientWidth + 1 && element.clientWidth > 0)
      tooWide.push(`${boxName(element)} ${element.scrollWidth} > ${element.clientWidth}`)
  }
  const labels: string[] = []
  let shown = 0
  for (const element of document.querySelectorAll('body *')) {
    const own = [...element.childNodes]
      .filter((node) => node.nodeType === Node.TEXT_NODE)
      .map((node) => node.textContent ?? '')
      .join('')
    const name = names.find((candidate) => own.includes(candidate.slice(0, 200)))
    if (!name) continue
    const box = element.getBoundingClientRect()
    if (box.width === 0 && box.height === 0) continue
    shown += 1
    const tooltip = element.closest('[title]')?.getAttribute('title') ?? ''
    if (!tooltip.includes(name))
      labels.push(`${boxName(element)} "${name.slice(0, 3)}": tooltip ${tooltip ? `"${tooltip.slice(0, 20)}…"` : 'missing'}`)
    if (box.width > innerWidth || box.right > innerWidth + 1)
      labels.push(`${boxName(element)} "${name.slice(0, 3)}": ${Math.round(box.width)} px wide`)
  }
  return { tooWide, labels, shown }
}

async function check(page: Page, screen: string, expectShown = 1): Promise<void> {
  const found = await page.evaluate(inspect, Object.values(NAMES))
  expect.soft({ screen, tooWide: found.tooWide, labels: found.labels }).toEqual({ screen, tooWide: [], labels: [] })
  expect.soft(found.shown, `${screen}: names on screen`).toBeGreaterThanOrEqual(expectShown)
}

async function open(path: string): Promise<Page> {
  const page = await env.openPanel({ token: E2E_OPERATOR_TOKEN, host: true, path })
  page.on('pageerror', (error) => pageErrors.push(error.message))
  await page.getByRole('button', { name: '最小化' }).waitFor()
  return page
}

describe('very long server names', () => {
  it('stay inside the processor page, its choices and its template dialog', async () => {
    const page = await open('/processor')
    await page.locator('[data-processor-page]').waitFor()
    await page.getByRole('button', { name: /^长裁剪/ }).waitFor()
    await check(page, 'processor options')
    await page.locator('[data-processor-page]').getByRole('button', { name: '水印', exact: true }).click()
    await page.getByRole('option', { name: /^长水印/ }).waitFor()
    await check(page, 'watermark list')
    await page.getByRole('option', { name: /^长水印/ }).click()
    await check(page, 'chosen watermark')

    await page.getByRole('navigation', { name: '素材来源' }).getByRole('button', { name: 'AI 生成' }).click()
    await page.getByRole('button', { name: /模板选择/ }).click()
    const dialog = page.getByRole('dialog', { name: '选择 AI 裂变模板' })
    await dialog.getByRole('button', { name: /长模板/ }).waitFor()
    await check(page, 'processor templates')
  })

  it('stay inside the new-task flow: templates, accounts and processing choices', async () => {
    const page = await open('/new/publish-item')
    await page.locator('[data-new-task-flow]').waitFor()
    await page.getByRole('navigation', { name: '素材来源' }).getByRole('button', { name: /AI/ }).click()
    await page
      .getByRole('button', { name: /长模板/ })
      .first()
      .waitFor()
    await check(page, 'new-task templates')
    await page.getByRole('navigation', { name: '素材来源' }).getByRole('button', { name: /本地/ }).click()
    await page.locator('[data-local-drop-zone] input[type="file"]').setInputFiles([
      {
        name: 'a.png',
        mimeType: 'image/png',
        buffer: Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==', 'base64'),
      },
    ])
    await page.getByRole('button', { name: '下一步' }).click()
    await page.getByRole('checkbox', { name: /^长账号/ }).waitFor()
    await check(page, 'new-task accounts and options', 2)
  })

  it('stay inside the accounts page, the task board and the settings lists', async () => {
    const page = await open('/accounts')
    await page.locator('[data-account-row]').first().waitFor()
    const row = page.locator('[data-account-key="qn:qn-long"]')
    await row.scrollIntoViewIfNeeded()
    await check(page, 'accounts', 2)

    await page.getByRole('navigation', { name: '主导航' }).getByRole('link', { name: '任务队列' }).click()
    await page
      .getByRole('listbox', { name: '任务列表' })
      .getByText(/^长任务/)
      .waitFor()
    await check(page, 'task board')

    await page.getByRole('navigation', { name: '主导航' }).getByRole('link', { name: '设置' }).click()
    const tabs = page.getByRole('navigation', { name: '设置分类' })
    await tabs.getByRole('button', { name: '发布设置' }).click()
    await page.locator('[data-publish-account="qn-long"]').waitFor()
    await check(page, 'publish settings')
    await tabs.getByRole('button', { name: '模板管理' }).click()
    await page
      .locator('[data-page="settings"]')
      .getByText(/^长模板/)
      .waitFor()
    await check(page, 'template settings')
    await tabs.getByRole('button', { name: '系统设置' }).click()
    await page.locator('[data-section="customer-features"]').click()
    await page.locator('[data-user-space="u-long"]').waitFor()
    await check(page, 'user spaces')
  })
})
