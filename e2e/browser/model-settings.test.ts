// The settings tabs that drive the robot on its own, end to end: both model sections saved and
// read back, the connection test, AI image templates as the new-task flow offers them, and the
// per-account publish defaults the new-task flow fills in.
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest'
import type { Locator, Page } from 'playwright-core'
import { accountStoreOf } from '../../sim/accountStore'
import { seriousAxeFindings } from './axe'
import { E2E_OPERATOR_TOKEN, useBrowserEnv } from './fixtures'

const env = useBrowserEnv({ seed: 'empty' })
// Several panels, two windows and axe runs per test: generous on a busy machine.
vi.setConfig({ testTimeout: 120000 })

const pageErrors: string[] = []
afterEach(() => {
  expect(pageErrors.splice(0)).toEqual([])
})

beforeAll(() => {
  const accounts = accountStoreOf(env.sim.state)
  for (const [platform, id, label] of [
    ['qn', 'qn-flagship', '旗舰店(千牛)'],
    ['qn', 'qn-outlet', '折扣店 (QN/千牛)'],
  ] as const) {
    accounts.add({ platform, id, owner: 'admin', label, username: `${id}_login`, password: 'x', enabled: true })
  }
})

async function operatorCall(method: string, path: string): Promise<any> {
  const response = await fetch(env.sim.url + path, { method, headers: { 'X-Kovra-Token': E2E_OPERATOR_TOKEN } })
  expect(response.ok).toBe(true)
  return response.json()
}

async function open(path: string, ready: (page: Page) => Locator): Promise<Page> {
  const page = await env.openPanel({ token: E2E_OPERATOR_TOKEN, path })
  page.on('pageerror', (error) => pageErrors.push(error.message))
  await ready(page).waitFor()
  return page
}

const openSettings = (tab: string) => open(`/settings?tab=${tab}`, (page) => page.getByRole('navigation', { name: '设置分类' }))
const openFlow = () => open('/new/publish-item', (page) => page.locator('[data-new-task-flow]'))
const toast = (page: Page) => page.locator('[data-toast]')

async function expectAccessible(page: Page, include?: string): Promise<void> {
  expect(await seriousAxeFindings(page, include)).toEqual([])
}

function png(name: string) {
  // A real 1×1 PNG, so previews decode.
  const buffer = Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==', 'base64')
  return { name, mimeType: 'image/png', buffer }
}

describe('model settings', () => {
  async function modelSection(page: Page, section: '多模态模型' | '生图模型'): Promise<Locator> {
    const panel = page.getByRole('region', { name: '模型设置' })
    await panel
      .getByRole('navigation', { name: '模型设置分区' })
      .getByRole('button', { name: new RegExp(`^${section}`) })
      .click()
    return panel
  }

  it('saves both model sections, refuses a cleared timeout, and reads both back in a fresh window', async () => {
    const page = await openSettings('models')
    let panel = await modelSection(page, '多模态模型')
    // The stored record has arrived once the model name shows it.
    await expect.poll(() => panel.getByLabel('默认模型名').inputValue()).toBe('gpt-4o-mini')
    await expectAccessible(page)
    await panel.getByLabel('默认模型名').fill('qwen-max-e2e')
    await panel.getByLabel('接口基础 URL').fill('https://llm.internal.example/v1')
    await panel.getByLabel('API 密钥').fill('sk-e2e-language-0123456789')

    // An emptied timeout would store 0 s and break every model call: refused, naming the field.
    await panel.getByLabel('超时时间限制 (秒)').fill('')
    await page.getByRole('button', { name: '保存模型设置' }).click()
    await expect.poll(() => toast(page).innerText()).toContain('「超时时间限制 (秒)」不能为空或小于 1')
    expect((await operatorCall('GET', '/config/llm')).config.model).toBe('gpt-4o-mini')
    await panel.getByLabel('超时时间限制 (秒)').fill('45')

    panel = await modelSection(page, '生图模型')
    await panel.getByRole('group', { name: '生图模型供应商' }).getByRole('button', { name: 'KIE' }).click()
    // A provider never used before starts from its own defaults.
    await expect.poll(() => panel.getByLabel('模型 ID / 标识码').inputValue()).toBe('gpt-image-2-image-to-image')
    await panel.getByLabel('模型 ID / 标识码').fill('kie-e2e-model')
    await panel.getByLabel('API 密钥').fill('kie-e2e-image-key-abcd')
    await expectAccessible(page)

    await page.getByRole('button', { name: '保存模型设置' }).click()
    await expect.poll(() => toast(page).innerText()).toContain('保存成功')
    await expect.poll(() => page.getByRole('button', { name: '保存模型设置' }).count()).toBe(0)

    const llm = (await operatorCall('GET', '/config/llm')).config
    expect(llm).toMatchObject({ model: 'qwen-max-e2e', base_url: 'https://llm.internal.example/v1', timeout: 45, api_key: '••••••6789' })
    const image = (await operatorCall('GET', '/config/ai-image-model')).config
    expect(image).toMatchObject({ provider: 'kie_gpt_image_2', model: 'kie-e2e-model', api_key: '••••••abcd' })
    expect(image.extra).toEqual({ upload_url: 'https://api.kie.ai/api/file-stream-upload', aspect_ratio: '3:4', image_size: '4K' })

    // A fresh window reads both back from the server.
    const again = await openSettings('models')
    panel = await modelSection(again, '多模态模型')
    await expect.poll(() => panel.getByLabel('默认模型名').inputValue()).toBe('qwen-max-e2e')
    expect(await panel.getByLabel('接口基础 URL').inputValue()).toBe('https://llm.internal.example/v1')
    expect(await panel.getByLabel('超时时间限制 (秒)').inputValue()).toBe('45')
    expect(await panel.getByLabel('API 密钥').inputValue()).toBe('••••••6789')
    panel = await modelSection(again, '生图模型')
    await expect.poll(() => panel.getByLabel('模型 ID / 标识码').inputValue()).toBe('kie-e2e-model')
    expect(await panel.getByRole('button', { name: 'KIE' }).getAttribute('aria-pressed')).toBe('true')
    expect(await panel.getByLabel('API 密钥').inputValue()).toBe('••••••abcd')

    // Saving again untouched sends the masked keys back, which keeps the stored ones.
    await panel.getByLabel('模型 ID / 标识码').fill('kie-e2e-model-2')
    await again.getByRole('button', { name: '保存模型设置' }).click()
    await expect.poll(() => toast(again).innerText()).toContain('保存成功')
    expect((await operatorCall('GET', '/config/llm')).config.api_key).toBe('••••••6789')
    expect((await operatorCall('GET', '/config/ai-image-model')).config).toMatchObject({ model: 'kie-e2e-model-2', api_key: '••••••abcd' })
  })

  it('shows the latency of a working connection and the message of a failed one', async () => {
    const page = await openSettings('models')
    const panel = await modelSection(page, '多模态模型')
    await expect.poll(() => panel.getByLabel('默认模型名').inputValue()).not.toBe('')
    await panel.getByLabel('默认模型名').fill('probe-model')
    await panel.getByLabel('API 密钥').fill('sk-e2e-probe-key-0000')
    await panel.getByLabel('接口基础 URL').fill('https://llm.probe.example/v1')

    const result = panel.locator('[data-test-result]')
    await page.getByRole('button', { name: '测试连接' }).click()
    await expect.poll(() => result.innerText()).toMatch(/^连接成功（\d+ms）：你好，我是 probe-model。$/)
    expect(await panel.getByRole('status').filter({ hasText: '连接成功' }).count()).toBe(1)
    await expectAccessible(page)

    await panel.getByLabel('接口基础 URL').fill('not-an-address')
    await page.getByRole('button', { name: '测试连接' }).click()
    await expect.poll(() => result.innerText()).toBe('连接失败：接口地址无效：not-an-address')
    await expectAccessible(page)
  })
})

describe('AI image templates', () => {
  const templateGrid = (page: Page) => page.getByRole('list', { name: '页面图模板' })

  /** The names of the templates the new-task flow's AI source offers, in a fresh window. */
  async function flowTemplates(): Promise<string[]> {
    const page = await openFlow()
    await page.getByRole('navigation', { name: '素材来源' }).getByRole('button', { name: 'AI 生成' }).click()
    const list = page.getByRole('list', { name: 'AI 模板' })
    await list.waitFor()
    await expect.poll(() => list.getByRole('button').count()).toBeGreaterThan(0)
    // The name is each tile's last line; a built-in cover adds its own text above it.
    return list.getByRole('button').evaluateAll((buttons) => buttons.map((b) => b.lastElementChild?.textContent?.trim() ?? ''))
  }

  it('creates a template with a picture, disables it, and the new-task flow offers only enabled ones', async () => {
    const page = await openSettings('ai-image-templates')
    await templateGrid(page).waitFor()
    await expect.poll(() => templateGrid(page).locator('[data-template-id]').count()).toBe(4)
    await expectAccessible(page)

    await templateGrid(page).getByRole('button', { name: '新增模板' }).click()
    const dialog = page.getByRole('dialog', { name: '新增模板' })
    await dialog.waitFor()
    // Without a name nothing is sent; the message shows in the dialog.
    await dialog.getByRole('button', { name: '保存模板' }).click()
    await expect.poll(() => dialog.getByRole('alert').innerText()).toBe('请填写模板名称。')
    await dialog.getByRole('radiogroup', { name: '人物来源' }).getByRole('radio', { name: 'AI 生成' }).click()
    const sceneFile = dialog.locator('[data-file-input="scene"]')
    await sceneFile.setInputFiles({ name: 'notes.txt', mimeType: 'text/plain', buffer: Buffer.from('x') })
    await expect.poll(() => dialog.getByRole('alert').innerText()).toBe('请上传图片文件。')
    // A picture answers that complaint: it goes.
    await sceneFile.setInputFiles(png('scene.png'))
    await expect.poll(() => dialog.locator('[data-picture-slot="scene"] img').count()).toBe(1)
    expect(await dialog.getByRole('alert').count()).toBe(0)
    await dialog.getByLabel('模板名称').fill('海边度假')
    // After the dialog's fade-in: half-transparent text would be measured as low contrast.
    await page.waitForTimeout(400)
    await expectAccessible(page, '[role="dialog"]')
    await dialog.getByRole('button', { name: '保存模板' }).click()
    await dialog.waitFor({ state: 'detached' })
    await expect.poll(() => toast(page).innerText()).toContain('模板已保存')

    const stored = (await operatorCall('GET', '/ai-image/templates')).templates.find((template: any) => template.name === '海边度假')
    expect(stored).toMatchObject({
      enabled: true,
      scene_source: 'reference',
      character_source: 'generated',
      preview_path: expect.stringMatching(/\.png$/),
    })
    const tile = templateGrid(page).locator(`[data-template-id="${stored.id}"]`)
    await expect.poll(() => tile.locator('img').getAttribute('src')).toBeTruthy()
    expect(await flowTemplates()).toContain('海边度假')

    await tile.getByRole('switch', { name: '停用模板：海边度假' }).click()
    await expect.poll(() => toast(page).innerText()).toContain('模板已停用')
    await expect.poll(() => tile.getByRole('switch').getAttribute('aria-checked')).toBe('false')
    expect((await operatorCall('GET', '/ai-image/templates')).templates.find((template: any) => template.id === stored.id).enabled).toBe(
      false,
    )

    const offered = await flowTemplates()
    expect(offered).not.toContain('海边度假')
    expect(offered).not.toContain('旧版海报')
    expect(offered.sort()).toEqual(['影棚白底', '智能场景', '街拍模特'].sort())
  })
})

describe('publish defaults', () => {
  it('edits the item defaults of one account and the new-task flow uses them for that account only', async () => {
    const before = await operatorCall('GET', '/config/publish-settings?platform=qn&account_id=qn-flagship')
    const page = await openSettings('publish')
    const panel = page.getByRole('region', { name: '发布设置' })
    await panel.getByRole('navigation', { name: '平台' }).getByRole('button', { name: '淘宝' }).click()
    await panel.locator('[data-publish-account="qn-outlet"]').click()
    await expect.poll(() => panel.locator('[data-publish-account="qn-outlet"]').getAttribute('aria-current')).toBe('true')
    await expect.poll(() => panel.getByRole('status', { name: '加载中' }).count()).toBe(0)
    await expectAccessible(page)

    const shipping = panel.getByLabel('账号默认发货时间')
    await shipping.fill('7')
    await shipping.blur()
    const sizes = panel.getByRole('group', { name: '可选尺码' })
    await sizes.getByRole('button', { name: 'S', exact: true }).click()
    await sizes.getByRole('button', { name: 'XL', exact: true }).click()
    await page.getByRole('button', { name: '保存发布设置' }).click()
    await expect.poll(() => toast(page).innerText()).toContain('发布设置已保存')

    const saved = await operatorCall('GET', '/config/publish-settings?platform=qn&account_id=qn-outlet')
    expect(saved.item_defaults).toMatchObject({ shipping_time: '7', sizes: ['M', 'L', 'XL'] })
    expect(await operatorCall('GET', '/config/publish-settings?platform=qn&account_id=qn-flagship')).toEqual(before)

    const flow = await openFlow()
    await flow.locator('[data-local-drop-zone] input[type="file"]').setInputFiles([png('front.png')])
    await flow.getByRole('list', { name: '本地素材（可拖拽调整顺序）' }).waitFor()
    await flow.getByRole('button', { name: '下一步' }).click()
    await flow.getByRole('heading', { name: /发布选项/ }).waitFor()
    await flow.getByRole('checkbox', { name: /^折扣店/ }).click()

    const chosenSizes = () =>
      flow
        .getByRole('group', { name: '尺码' })
        .locator('[aria-pressed="true"]')
        .evaluateAll((buttons) => buttons.map((b) => b.textContent?.trim()))
    await expect.poll(chosenSizes).toEqual(['M', 'L', 'XL'])
    expect(await flow.getByLabel('发货天数，3 到 15 天').inputValue()).toBe('7')

    // Another account alone gets its own stored defaults (48 hours), not the edited ones.
    await flow.getByRole('checkbox', { name: /^折扣店/ }).click()
    await flow.getByRole('checkbox', { name: /^旗舰店/ }).click()
    await expect.poll(() => flow.getByRole('radio', { name: '48 小时' }).getAttribute('aria-checked')).toBe('true')
    await expect.poll(chosenSizes).toEqual(['S', 'M', 'L', 'XL'])
  })
})
