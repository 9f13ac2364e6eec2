// The processor page in Chromium against a real sim: local pictures, links and the AI source
// end in a grid of signed previews; a failed job opens the failure dialog and the page runs
// again; a failed poll is retried and the job still shows its results.
import { afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest'
import sharp from 'sharp'
import type { Page } from 'playwright-core'
import { E2E_OPERATOR_TOKEN, useBrowserEnv } from './fixtures'
import { seriousAxeFindings } from './axe'

const env = useBrowserEnv({ seed: 'empty' })

const pageErrors: string[] = []
afterEach(() => {
  expect(pageErrors.splice(0)).toEqual([])
})
beforeEach(async () => {
  await env.simControl('PUT', '/__sim/processing/pace', { queued_ms: 10000, processing_ms: 25000, finish_before_answer: false })
})

// A real picture, so previews and the sim's processing decode it.
let PNG: Buffer
beforeAll(async () => {
  PNG = await sharp({ create: { width: 40, height: 30, channels: 3, background: '#4a7bd0' } })
    .png()
    .toBuffer()
})

function pictures(...names: string[]) {
  return names.map((name) => ({ name, mimeType: 'image/png', buffer: PNG }))
}

async function openProcessor(): Promise<Page> {
  const page = await env.openPanel({ token: E2E_OPERATOR_TOKEN, path: '/processor' })
  page.on('pageerror', (error) => pageErrors.push(error.message))
  await page.locator('[data-processor-page]').waitFor()
  return page
}

function runButton(page: Page) {
  return page.getByRole('button', { name: /执行任务|执行中|上传中/ })
}

/** Every result tile shows a picture loaded through a signed link. */
async function signedResults(page: Page, count: number): Promise<string[]> {
  const images = page.getByRole('list', { name: '处理结果' }).locator('img')
  await expect.poll(() => images.count(), { timeout: 15000 }).toBe(count)
  await expect
    .poll(
      () =>
        images.evaluateAll((all) => all.every((img) => (img as HTMLImageElement).complete && (img as HTMLImageElement).naturalWidth > 0)),
      {
        timeout: 15000,
      },
    )
    .toBe(true)
  const links = await images.evaluateAll((all) => all.map((img) => (img as HTMLImageElement).src))
  for (const link of links) expect(new URL(link).searchParams.get('sig')).toMatch(/^[0-9a-f]{64}$/)
  return links
}

describe('processor page', () => {
  it('processes local pictures and shows the results through signed links, full size on click', async () => {
    const page = await openProcessor()
    await expect.poll(() => runButton(page).isDisabled()).toBe(true)
    await page.locator('[data-processor-drop-zone] input[type="file"]').setInputFiles(pictures('front.png', 'back.png'))
    await expect.poll(() => page.getByRole('listitem', { name: /^第 \d 个素材：/ }).count()).toBe(2)
    await page.getByRole('button', { name: '水平翻转素材' }).click()
    expect(await seriousAxeFindings(page, '[data-processor-page]')).toEqual([])

    const created = page.waitForRequest((request) => request.url().endsWith('/processing/jobs') && request.method() === 'POST')
    await runButton(page).click()
    const body = (await created).postDataJSON()
    expect(body).toMatchObject({ platform: 'qn', crop_priority: 'top', flip: true, watermark: '' })
    expect(body.source_paths).toHaveLength(2)
    await page.getByText('正在处理中').waitFor()
    const links = await signedResults(page, 2)
    expect(new URL(links[0]).searchParams.get('v')).toMatch(/:completed:/)

    await page
      .getByRole('button', { name: /^放大查看/ })
      .first()
      .click()
    const full = page.getByRole('dialog', { name: '查看结果' })
    await full.getByRole('img', { name: '处理结果大图' }).waitFor()
    await page.keyboard.press('Escape')
    await full.waitFor({ state: 'hidden' })

    // Outside the desktop host there is no folder to export into.
    await page.getByRole('button', { name: '导出结果' }).click()
    const failure = page.getByRole('dialog', { name: '执行失败' })
    await expect.poll(() => failure.textContent()).toContain('请先到设置 > 素材处理设置 > 默认输出目录选择导出文件夹。')
    await failure.getByRole('button', { name: '知道了' }).click()

    // The reset keeps the platform and empties the rest.
    await page.getByRole('navigation', { name: '处理平台' }).getByRole('button', { name: '抖店' }).click()
    await page.getByRole('button', { name: '重新填写' }).click()
    await page.getByText('暂无处理结果').waitFor()
    expect(await page.getByRole('listitem', { name: /^第 \d 个素材：/ }).count()).toBe(0)
    expect(
      await page.getByRole('navigation', { name: '处理平台' }).getByRole('button', { name: '抖店' }).getAttribute('aria-pressed'),
    ).toBe('true')
  })

  it('sends the trimmed link lines in order and shows their results', async () => {
    const page = await openProcessor()
    await page.getByRole('navigation', { name: '素材来源' }).getByRole('button', { name: '素材链接' }).click()
    await page.getByRole('textbox', { name: '链接输入' }).fill('https://example.test/a.jpg\n\n   https://example.test/b.jpg  ')
    const created = page.waitForRequest((request) => request.url().endsWith('/processing/jobs') && request.method() === 'POST')
    await runButton(page).click()
    expect((await created).postDataJSON().source_paths).toEqual(['https://example.test/a.jpg', 'https://example.test/b.jpg'])
    await signedResults(page, 2)
  })

  it('runs an AI variation task with one template and shows its pictures without polling', async () => {
    const page = await openProcessor()
    await page.getByRole('navigation', { name: '素材来源' }).getByRole('button', { name: 'AI 生成' }).click()
    await page.locator('[data-processor-product-zone] input[type="file"]').setInputFiles(pictures('product.png'))
    await page.getByRole('button', { name: /模板选择/ }).click()
    const dialog = page.getByRole('dialog', { name: '选择 AI 裂变模板' })
    await dialog.getByRole('button', { name: '街拍模特' }).click()
    await dialog.getByRole('button', { name: '智能场景' }).click()
    expect(await dialog.getByRole('button', { name: '街拍模特' }).getAttribute('aria-pressed')).toBe('false')
    expect(await seriousAxeFindings(page, '[role="dialog"]')).toEqual([])
    await dialog.getByRole('button', { name: '完成' }).click()
    await page.getByRole('textbox', { name: '提示参数' }).fill('海边，日落')

    const polls: string[] = []
    page.on('request', (request) => {
      if (/\/processing\/jobs\//.test(request.url())) polls.push(request.url())
    })
    const created = page.waitForRequest((request) => request.url().endsWith('/ai-image/split-tasks'))
    await runButton(page).click()
    await created
    const links = await signedResults(page, 2)
    // Only the template chosen last went to the server.
    expect(links.map((link) => new URL(link).searchParams.get('path')?.split('/').pop())).toEqual(['sys-auto-1.jpg', 'sys-auto-2.jpg'])
    expect(polls).toEqual([])
  })

  it('a failed job opens the failure dialog and the page takes a new run', async () => {
    const page = await openProcessor()
    await page.getByRole('navigation', { name: '素材来源' }).getByRole('button', { name: '素材链接' }).click()
    await page.getByRole('textbox', { name: '链接输入' }).fill('uploads/missing/nothing.png')
    await runButton(page).click()
    const failure = page.getByRole('dialog', { name: '执行失败' })
    await expect.poll(() => failure.textContent(), { timeout: 15000 }).toContain('没有可处理的素材')
    await failure.getByRole('button', { name: '知道了' }).click()

    await page.getByRole('textbox', { name: '链接输入' }).fill('https://example.test/again.jpg')
    await expect.poll(() => runButton(page).isEnabled()).toBe(true)
    await runButton(page).click()
    await signedResults(page, 1)
  })

  it('a failed poll is retried and the job still shows its results', async () => {
    const page = await openProcessor()
    await page.locator('[data-processor-drop-zone] input[type="file"]').setInputFiles(pictures('one.png'))
    const answer = page.waitForResponse((response) => response.url().endsWith('/processing/jobs') && response.request().method() === 'POST')
    await runButton(page).click()
    const job = await (await answer).json()
    for (let n = 0; n < 2; n += 1) {
      await env.simControl('POST', '/__sim/fail-next', { status: 503, path: `/processing/jobs/${job.id}` })
    }
    await signedResults(page, 1)
    expect(await page.getByRole('dialog', { name: '执行失败' }).count()).toBe(0)
    await expect.poll(() => runButton(page).textContent()).toContain('执行任务')
  })
})
