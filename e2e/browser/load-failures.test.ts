// Screens whose data fails to load, in Chromium against a sim that drips its answers, answers JSON
// of the wrong shape or an HTML page: each says in words what failed and why, shows neither
// defaults nor an empty list in place of the server's data, and loads once asked to retry.
import { afterEach, describe, expect, it, vi } from 'vitest'
import type { Page } from 'playwright-core'
import { seriousAxeFindings } from './axe'
import { E2E_OPERATOR_TOKEN, useBrowserEnv } from './fixtures'

const env = useBrowserEnv()
vi.setConfig({ testTimeout: 90000 })

const pageErrors: string[] = []
afterEach(async () => {
  await env.simControl('DELETE', '/__sim/faults')
  expect(pageErrors.splice(0)).toEqual([])
})

// Bounds shrunk 20 times: an answer must be whole within 3 s, and a byte every 0.5 s never lets
// the silence bound (1.5 s) end it.
const BOUND_SCALE = 0.05
const DRIP_TIMEOUT = '请求超时：服务端 3 秒内没有传完应答'
const UNREADABLE = '服务器返回的数据无法识别'

interface Screen {
  path: string
  /** Brings the part of the screen that shows the data into view. */
  reach?: (page: Page) => Promise<void>
  /** What the server's data looks like once it is there. */
  loaded: (page: Page) => ReturnType<Page['locator']>
}

const MODELS: Screen = { path: '/settings?tab=models', loaded: (page) => page.locator('[data-field="llm-provider"]') }
const TEMPLATES: Screen = { path: '/settings?tab=ai-image-templates', loaded: (page) => page.getByRole('list', { name: '页面图模板' }) }
const PROCESSOR: Screen = { path: '/processor', loaded: (page) => page.getByText('裁剪优先级') }
const PROCESSING_SETTINGS: Screen = {
  path: '/settings?tab=processing',
  reach: (page) =>
    page
      .getByRole('navigation', { name: '素材处理设置分区' })
      .getByRole('button', { name: /^智能裁剪参数/ })
      .click(),
  loaded: (page) => page.getByLabel(/^裁剪目标分辨率宽度/),
}

async function plan(fault: Record<string, unknown>): Promise<void> {
  expect((await env.simControl('POST', '/__sim/faults', { times: 'always', ...fault })).status).toBe(204)
}

async function open(screen: Screen): Promise<Page> {
  const page = await env.openPanel({ token: E2E_OPERATOR_TOKEN, path: screen.path, requestBoundScale: BOUND_SCALE })
  page.on('pageerror', (error) => pageErrors.push(error.message))
  await page.getByRole('navigation', { name: '主导航' }).waitFor()
  await screen.reach?.(page)
  return page
}

const failure = (page: Page) => page.locator('[data-load-failure]')
const failureText = (page: Page) =>
  failure(page)
    .first()
    .innerText({ timeout: 1000 })
    .then((text) => text.replace(/\s+/g, ' '))
    .catch(() => '')

describe('a failed load says so and offers a retry', () => {
  it.each([
    {
      name: 'models tab, /config/llm dripping',
      screen: MODELS,
      fault: { kind: 'drip', path: '/config/llm' },
      words: ['多模态模型设置加载失败', DRIP_TIMEOUT],
    },
    {
      name: 'models tab, /config/llm an HTML page',
      screen: MODELS,
      fault: { kind: 'garbage', path: '/config/llm' },
      words: ['多模态模型设置加载失败', UNREADABLE],
    },
    {
      name: 'models tab, /config/llm without its config',
      screen: MODELS,
      fault: { kind: 'answer', path: '/config/llm', body: [] },
      words: [`多模态模型设置：${UNREADABLE}`],
    },
    {
      name: 'templates, /ai-image/templates of the wrong shape',
      screen: TEMPLATES,
      fault: { kind: 'answer', path: '/ai-image/templates', body: { templates: 'none' } },
      words: ['模板加载失败', `模板列表：${UNREADABLE}`],
    },
    {
      name: 'templates, /ai-image/templates dripping',
      screen: TEMPLATES,
      fault: { kind: 'drip', path: '/ai-image/templates' },
      words: ['模板加载失败', DRIP_TIMEOUT],
    },
    {
      name: 'processor, /processing/options dripping',
      screen: PROCESSOR,
      fault: { kind: 'drip', path: '/processing/options' },
      words: ['处理选项加载失败', DRIP_TIMEOUT],
    },
    {
      name: 'processor, /processing/options of the wrong shape',
      screen: PROCESSOR,
      fault: { kind: 'answer', path: '/processing/options', body: { crop_priorities: 'top' } },
      words: ['处理选项加载失败', `处理选项：${UNREADABLE}`],
    },
    {
      name: 'processing settings, /config/processing an HTML page',
      screen: PROCESSING_SETTINGS,
      fault: { kind: 'garbage', path: '/config/processing' },
      words: ['素材处理设置加载失败', UNREADABLE],
    },
  ])('$name', async ({ screen, fault, words }) => {
    await plan(fault)
    const page = await open(screen)
    for (const word of words) await expect.poll(() => failureText(page), { timeout: 20000 }).toContain(word)
    expect(await screen.loaded(page).count()).toBe(0)
    expect(await page.locator('body').innerText()).not.toMatch(/JSON|Unexpected token|Unrecognized token/)
    expect(await seriousAxeFindings(page, '[data-load-failure]')).toEqual([])

    await env.simControl('DELETE', '/__sim/faults')
    await failure(page).first().getByRole('button', { name: '重试' }).click()
    await screen.loaded(page).waitFor()
    expect(await failure(page).count()).toBe(0)
  })

  it('a settings panel shows an HTML answer in words, never the decoder’s text', async () => {
    await plan({ kind: 'garbage', path: '/config/publish-settings' })
    const page = await open({ path: '/settings?tab=publish', loaded: (page) => page.locator('[data-error-text]') })
    await expect
      .poll(
        () =>
          page
            .locator('[data-error-text]')
            .textContent({ timeout: 1000 })
            .catch(() => ''),
        { timeout: 20000 },
      )
      .toBe(UNREADABLE)
    expect(await page.locator('body').innerText()).not.toMatch(/JSON|Unexpected token|Unrecognized token/)
  })
})
