// The settings page end to end: tabs by role, feature switches that reach customers live,
// "保存并重连" that fails safely, the full reset with its typed word, and processing defaults.
import { afterEach, describe, expect, it, vi } from 'vitest'
import type { Locator, Page } from 'playwright-core'
import { taskQueueOf } from '../../sim/taskQueue'
import { seriousAxeFindings } from './axe'
import { DEMO_DEVICES, E2E_OPERATOR_TOKEN, useBrowserEnv } from './fixtures'

const env = useBrowserEnv()
// Several panels and an axe run per screen: on a busy machine these take longer than most.
vi.setConfig({ testTimeout: 120000 })

const pageErrors: string[] = []
afterEach(async () => {
  expect(pageErrors.splice(0)).toEqual([])
  await env.simControl('PUT', '/__sim/feature-gates/u-shop-a', null)
  await operatorCall('PUT', '/config/customer-feature-gates', allOn())
})

function allOn() {
  return {
    ai_generation_enabled: true,
    material_processing_enabled: true,
    short_video_enabled: true,
    platforms: { qn: true, pdd: true, dy: true },
  }
}

async function operatorCall(method: string, path: string, body?: unknown): Promise<any> {
  const response = await fetch(env.sim.url + path, {
    method,
    headers: { 'X-Kovra-Token': E2E_OPERATOR_TOKEN, ...(body === undefined ? {} : { 'Content-Type': 'application/json' }) },
    body: body === undefined ? undefined : JSON.stringify(body),
  })
  expect(response.ok).toBe(true)
  return response.status === 204 ? null : response.json()
}

async function openSettings(options: { tab?: string; deviceToken?: string } = {}): Promise<Page> {
  const query = options.tab ? `?tab=${options.tab}` : ''
  const page = await env.openPanel({
    ...(options.deviceToken ? { deviceToken: options.deviceToken } : { token: E2E_OPERATOR_TOKEN }),
    path: `/settings${query}`,
  })
  page.on('pageerror', (error) => pageErrors.push(error.message))
  await tabStrip(page).waitFor()
  return page
}

const tabStrip = (page: Page) => page.getByRole('navigation', { name: '设置分类' })
const tabLabels = (page: Page) =>
  tabStrip(page)
    .getByRole('button')
    .evaluateAll((buttons) => buttons.map((b) => b.getAttribute('aria-label')))
const selectedTab = (page: Page) => tabStrip(page).locator('[aria-pressed="true"]').getAttribute('aria-label')
const railLabels = (page: Page) =>
  page
    .getByRole('navigation', { name: '主导航' })
    .locator('[data-nav-item]')
    .evaluateAll((items) => items.map((item) => item.getAttribute('aria-label')))

function panel(page: Page, title: string): Locator {
  return page.getByRole('region', { name: title })
}

async function openSection(page: Page, panelTitle: string, section: string): Promise<Locator> {
  const frame = panel(page, panelTitle)
  await frame
    .getByRole('navigation', { name: `${panelTitle}分区` })
    .getByRole('button', { name: new RegExp(`^${section}`) })
    .click()
  return frame
}

async function expectAccessible(page: Page, include?: string): Promise<void> {
  expect(await seriousAxeFindings(page, include)).toEqual([])
}

const toast = (page: Page) => page.locator('[data-toast]')

describe('tabs', () => {
  it('shows an operator all seven tabs and a customer only what the switches allow', async () => {
    const operator = await openSettings({ tab: 'developer' })
    await expect
      .poll(() => tabLabels(operator))
      .toEqual(['发布设置', '模型设置', '提示词设置', '模板管理', '素材处理设置', '开发设置', '系统设置'])
    expect(await selectedTab(operator)).toBe('开发设置')
    await expectAccessible(operator)

    await env.simControl('PUT', '/__sim/feature-gates/u-shop-a', {
      ...allOn(),
      ai_generation_enabled: false,
      platforms: { qn: false, pdd: false, dy: false },
    })
    const customer = await openSettings({ tab: 'developer', deviceToken: DEMO_DEVICES.shopA })
    await expect.poll(() => tabLabels(customer)).toEqual(['素材处理设置', '系统设置'])
    expect(await selectedTab(customer)).toBe('素材处理设置')
    // The export folder is the customer's only processing section; there is nothing to save.
    const processing = panel(customer, '素材处理设置')
    expect(await processing.getByRole('navigation', { name: '素材处理设置分区' }).getByRole('button').count()).toBe(1)
    await processing.getByLabel('导出到客户电脑的文件夹').fill('/home/shop/exports')
    expect(await customer.evaluate(() => localStorage.getItem('kovra-processing-export-dir'))).toBe('/home/shop/exports')
    expect(await customer.getByRole('button', { name: '保存素材处理设置' }).count()).toBe(0)

    await tabStrip(customer).getByRole('button', { name: '系统设置' }).click()
    const server = panel(customer, '系统设置')
    const sections = await server.getByRole('navigation', { name: '系统设置分区' }).getByRole('button').allInnerTexts()
    expect(sections.map((text) => text.split('\n')[0])).toEqual(['连接配置', '界面与提示', '关于软件'])
    // A device session is never offered "保存并重连": it has no operator token to sign in with.
    await server.getByLabel('服务端地址').fill('http://127.0.0.1:1')
    expect(await customer.getByRole('button', { name: '保存并重连' }).count()).toBe(0)
    await expectAccessible(customer)
  })
})

describe('panels', () => {
  /** The titles of the panels on screen; every panel heads itself with its tab's label. */
  const visiblePanelTitles = (page: Page) =>
    page
      .locator('main[data-page="settings"] > *')
      .evaluateAll((panels) =>
        panels.filter((panel) => panel.checkVisibility()).map((panel) => panel.querySelector('h1')?.textContent?.trim() ?? ''),
      )

  it('shows exactly the selected panel on each tab, and the templates nowhere else', async () => {
    const page = await openSettings()
    const labels = await tabLabels(page)
    expect(labels).toHaveLength(7)
    for (const label of labels) {
      await tabStrip(page).getByRole('button', { name: label! }).click()
      await expect.poll(() => visiblePanelTitles(page)).toEqual([label])
    }
  })
})

describe('AI image export settings', () => {
  it('saves a typed size limit as a number and a cleared one as none', async () => {
    const page = await openSettings({ tab: 'ai-image-templates' })
    const frame = await openSection(page, '模板管理', 'AI 裂变图设置')
    const size = frame.getByLabel('最大文件大小 MB')
    const save = page.getByRole('button', { name: '保存导出配置' })
    const stored = async () => (await operatorCall('GET', '/config/ai-image')).config.max_file_size_mb

    await size.fill('2.5')
    await save.click()
    await expect.poll(() => toast(page).innerText()).toContain('保存成功')
    await expect.poll(() => save.count()).toBe(0)
    expect(await stored()).toBe(2.5)

    await size.fill('')
    await save.click()
    await expect.poll(stored).toBe(null)
    await expect.poll(() => save.count()).toBe(0)
    expect(await size.inputValue()).toBe('')
  })
})

describe('feature switches', () => {
  it('flips a global feature and the customer rail follows live', async () => {
    const customer = await openSettings({ deviceToken: DEMO_DEVICES.shopB })
    await expect.poll(() => railLabels(customer)).toContain('素材处理')

    const operator = await openSettings({ tab: 'server' })
    const server = await openSection(operator, '系统设置', '全局功能')
    const card = server.getByRole('switch', { name: /^素材处理/ })
    await expect.poll(() => card.getAttribute('aria-checked')).toBe('true')
    await expectAccessible(operator)
    await card.click()
    await expect.poll(() => card.getAttribute('aria-checked')).toBe('false')
    await expect.poll(() => toast(operator).innerText()).toContain('素材处理已关闭')
    await expect.poll(() => railLabels(customer)).not.toContain('素材处理')

    await card.click()
    await expect.poll(() => railLabels(customer)).toContain('素材处理')
  })

  it('gives one user space its own switches and leaves the others on the global ones', async () => {
    const shopA = await openSettings({ deviceToken: DEMO_DEVICES.shopA })
    const operator = await openSettings({ tab: 'server' })
    const server = await openSection(operator, '系统设置', '全局功能')
    await server.getByRole('button', { name: '单独配置 华东店铺组' }).click()

    const dialog = operator.getByRole('dialog', { name: '用户空间功能' })
    await dialog.waitFor()
    const separate = dialog.getByRole('switch', { name: '单独配置功能权限' })
    await expect.poll(() => separate.isEnabled()).toBe(true)
    expect(await dialog.getByRole('switch', { name: '素材处理' }).isDisabled()).toBe(true)
    await separate.click()
    await dialog.getByRole('switch', { name: '素材处理' }).click()
    await expectAccessible(operator, '[role="dialog"]')
    await dialog.getByRole('button', { name: '保存' }).click()
    await dialog.waitFor({ state: 'detached' })
    await expect.poll(() => toast(operator).innerText()).toContain('已为该用户空间单独配置功能权限')

    await expect.poll(() => railLabels(shopA)).not.toContain('素材处理')
    expect(await operatorCall('GET', '/config/customer-feature-gates/users/u-shop-a')).toMatchObject({
      overridden: true,
      config: { material_processing_enabled: false },
    })
    expect(await operatorCall('GET', '/config/customer-feature-gates/users/u-shop-b')).toMatchObject({
      overridden: false,
      config: { material_processing_enabled: true },
    })
  })
})

describe('connection', () => {
  it('fails "保存并重连" to a wrong address and stays connected to the old one', async () => {
    const page = await openSettings({ tab: 'server' })
    const server = panel(page, '系统设置')
    const address = server.getByLabel('服务端地址')
    await address.fill(`${env.sim.url} `)
    // A trailing blank is no change.
    expect(await page.getByRole('button', { name: '保存并重连' }).count()).toBe(0)

    await address.fill('http://127.0.0.1:9')
    await page.getByRole('button', { name: '保存并重连' }).click()
    const dialog = page.getByRole('dialog', { name: '连接失败' })
    await dialog.waitFor()
    expect(await dialog.locator('[data-connection-error]').innerText()).toBe('网络连接超时，请检查您的网线或无线网')
    await expectAccessible(page, '[role="dialog"]')
    await dialog.getByRole('button', { name: '确定' }).click()

    const footer = page.locator('#app-footer-start')
    await expect.poll(() => footer.innerText()).toContain('已连接')
    expect(await footer.innerText()).toContain(env.sim.url)
    await openSection(page, '系统设置', '关于软件')
    await expect.poll(() => server.getByText('实时通信').locator('..').innerText()).toContain('已连接')
    expect(await page.evaluate(() => JSON.parse(localStorage.getItem('kovra-server-config') ?? '{}').baseUrl)).toBe(env.sim.url)
  })

  it('shows each system section to an operator without accessibility faults', async () => {
    const page = await openSettings({ tab: 'server' })
    for (const section of ['中转部署', '界面与提示', '关于软件', '运行诊断']) {
      await openSection(page, '系统设置', section)
      await expectAccessible(page)
    }
    await page.getByText('server_version').waitFor()
  })
})

describe('data cleanup', () => {
  it('needs the exact word, empties the board, and lists what a partial reset could not clean', async () => {
    const queue = taskQueueOf(env.sim.state)
    for (const title of ['重置前的任务一', '重置前的任务二']) {
      expect((await env.simControl('POST', '/__sim/tasks', { title, status: 'completed' })).status).toBe(201)
    }
    const page = await openSettings({ tab: 'developer' })
    const developer = await openSection(page, '开发设置', '数据清理')
    await developer.locator('[data-usage-key="task_cache"]').waitFor()
    await expectAccessible(page)

    await developer.getByRole('button', { name: '完整重置' }).click()
    const dialog = page.getByRole('dialog', { name: '确认完整重置' })
    const field = dialog.getByLabel('请输入「重置」确认')
    const confirm = dialog.getByRole('button', { name: '确认完整重置' })
    for (const typed of ['重置 ', ' 重置', '重']) {
      await field.fill(typed)
      expect(await confirm.isDisabled()).toBe(true)
    }
    await expectAccessible(page, '[role="dialog"]')

    const planned = await env.simControl('POST', '/__sim/tasks/reset-failures', {
      failures: [
        { target: '任务缓存', path: 'data/cache/tasks/2', detail: '文件被占用' },
        { target: '内部事件', detail: '数据库忙' },
      ],
    })
    expect(planned.status).toBe(204)
    await field.fill('重置')
    await confirm.click()
    const failures = page.getByRole('dialog', { name: '重置未完全完成' })
    await failures.waitFor()
    expect(await failures.locator('[data-error-text]').innerText()).toBe('任务缓存（data/cache/tasks/2）：文件被占用\n内部事件：数据库忙')
    await expectAccessible(page, '[role="dialog"]')
    await failures.getByRole('button', { name: '知道了' }).click()
    expect(queue.all()).toEqual([])

    await page.getByRole('navigation', { name: '主导航' }).getByRole('link', { name: '任务队列' }).click()
    await page.getByText('暂无任务').waitFor()
  })
})

describe('processing defaults', () => {
  it('saves the crop size, reads it back in a new window, and refuses an empty width', async () => {
    const page = await openSettings({ tab: 'processing' })
    let processing = await openSection(page, '素材处理设置', '智能裁剪参数')
    const width = processing.getByLabel('裁剪目标分辨率宽度 px (Target Width)')
    const stored = (await operatorCall('GET', '/config/processing')).config.target_width
    await expect.poll(() => width.inputValue()).toBe(String(stored))
    await expectAccessible(page)

    await width.fill('')
    await page.getByRole('button', { name: '保存素材处理设置' }).click()
    await expect.poll(() => toast(page).innerText()).toContain('请填写「裁剪目标分辨率宽度 px (Target Width)」')

    await width.fill('1080')
    await page.getByRole('button', { name: '保存素材处理设置' }).click()
    await expect.poll(() => toast(page).innerText()).toContain('保存成功')
    expect(await page.getByRole('button', { name: '保存素材处理设置' }).count()).toBe(0)
    expect((await operatorCall('GET', '/config/processing')).config.target_width).toBe(1080)

    // A fresh window reads it back from the server.
    const again = await openSettings({ tab: 'processing' })
    processing = await openSection(again, '素材处理设置', '智能裁剪参数')
    await expect.poll(() => processing.getByLabel('裁剪目标分辨率宽度 px (Target Width)').inputValue()).toBe('1080')
  })
})
