// Every page in the desktop window's shape (title bar shown) at three window sizes: each footer
// button is on screen and takes the click at its centre, and the page's content scrolls down to
// its lowest element without running under the footer.
import { afterEach, beforeAll, describe, expect, it } from 'vitest'
import sharp from 'sharp'
import type { Page } from 'playwright-core'
import { E2E_OPERATOR_TOKEN, useBrowserEnv } from './fixtures'

const env = useBrowserEnv()

const pageErrors: string[] = []
afterEach(() => {
  expect(pageErrors.splice(0)).toEqual([])
})

let PNG: Buffer
beforeAll(async () => {
  PNG = await sharp({ create: { width: 40, height: 30, channels: 3, background: '#4a7bd0' } })
    .png()
    .toBuffer()
  await env.simControl('PUT', '/__sim/processing/pace', { queued_ms: 0, processing_ms: 0, finish_before_answer: true })
})

function pictures(...names: string[]) {
  return names.map((name) => ({ name, mimeType: 'image/png', buffer: PNG }))
}

const SIZES = [
  { width: 1280, height: 820 },
  { width: 1024, height: 700 },
  { width: 1600, height: 1000 },
]

interface Screen {
  name: string
  /** Brings the screen up from wherever the panel is. */
  show(page: Page): Promise<void>
  /** Footer buttons the screen must offer. */
  buttons: string[]
}

async function navigate(page: Page, label: string): Promise<void> {
  await page.getByRole('navigation', { name: '主导航' }).getByRole('link', { name: label }).click()
}

async function newTask(page: Page, entry: '发布商品' | '发布内容'): Promise<void> {
  await page.getByRole('button', { name: '新任务' }).click()
  await page.getByRole('menuitem', { name: new RegExp(entry) }).click()
  await page.locator('[data-new-task-flow]:visible').waitFor()
}

async function settingsTab(page: Page, label: string): Promise<void> {
  await navigate(page, '设置')
  await page.getByRole('navigation', { name: '设置分类' }).getByRole('button', { name: label }).click()
  await expect
    .poll(() => page.getByRole('navigation', { name: '设置分类' }).getByRole('button', { name: label }).getAttribute('aria-pressed'))
    .toBe('true')
}

/** Both steps of a new-task flow, with `files` pictures chosen in the first. */
function newTaskScreens(kind: string, entry: '发布商品' | '发布内容', optionsHeading: string, files: number): Screen[] {
  return [
    {
      name: `new ${kind}, materials`,
      show: async (page) => {
        await newTask(page, entry)
        const names = Array.from({ length: files }, (_, index) => `${kind}-${index}.png`)
        await page.locator('[data-new-task-flow]:visible [data-local-drop-zone] input[type="file"]').setInputFiles(pictures(...names))
        await expect.poll(() => page.locator('[data-tile-index]:visible').count()).toBe(files)
      },
      buttons: ['重新填写', '下一步'],
    },
    {
      name: `new ${kind}, options`,
      show: async (page) => {
        await page.getByRole('button', { name: '下一步' }).click()
        await page.getByRole('heading', { name: optionsHeading }).waitFor()
      },
      buttons: ['重新填写', '上一步', '提交入队'],
    },
  ]
}

const SCREENS: Screen[] = [
  {
    name: 'workbench',
    show: async (page) => {
      await navigate(page, '工作台')
      await page.locator('[data-account-list]').waitFor()
      await page.locator('[data-account-list] [data-skeletons]').waitFor({ state: 'detached' })
    },
    buttons: ['刷新'],
  },
  {
    name: 'task board',
    show: async (page) => {
      await navigate(page, '任务队列')
      await page.getByRole('listbox', { name: '任务列表' }).waitFor()
    },
    buttons: ['刷新'],
  },
  ...newTaskScreens('goods', '发布商品', '发布选项', 4),
  ...newTaskScreens('content', '发布内容', '内容选项', 2),
  {
    name: 'processor with four files and their results',
    show: async (page) => {
      await navigate(page, '素材处理')
      await page.locator('[data-processor-drop-zone] input[type="file"]').setInputFiles(pictures('1.png', '2.png', '3.png', '4.png'))
      await expect.poll(() => page.getByRole('listitem', { name: /^第 \d 个素材：/ }).count()).toBe(4)
      await page.getByRole('button', { name: '执行任务' }).click()
      await expect.poll(() => page.locator('[data-result-tile] img').count(), { timeout: 20000 }).toBe(4)
      await page.getByRole('button', { name: '执行任务' }).waitFor()
    },
    buttons: ['导出结果', '重新填写', '执行任务'],
  },
  {
    name: 'accounts',
    show: async (page) => {
      await navigate(page, '账号管理')
      await page.locator('[data-account-row]').first().waitFor()
    },
    buttons: [],
  },
  ...['发布设置', '模型设置', '提示词设置', '模板管理', '素材处理设置', '开发设置', '系统设置'].map((label) => ({
    name: `settings ${label}`,
    show: (page: Page) => settingsTab(page, label),
    buttons: [],
  })),
]

interface FooterReport {
  names: string[]
  problems: string[]
}

/** Every footer button is shown, inside the window, and is what a click at its centre lands on. */
function footerButtons(): FooterReport {
  const label = (element: Element | null): string =>
    element
      ? `${element.tagName.toLowerCase()}${element.id ? `#${element.id}` : ''}.${[...element.classList].slice(0, 4).join('.')}`
      : 'nothing'
  const slots = ['app-footer-start', 'app-footer-leading', 'app-footer-actions', 'app-footer-end']
  const buttons = slots.flatMap((id) => [...document.querySelectorAll(`#${id} button`)]) as HTMLButtonElement[]
  const names: string[] = []
  const problems: string[] = []
  for (const button of buttons) {
    const name = button.textContent?.trim() || button.getAttribute('aria-label') || button.title
    names.push(name)
    const box = button.getBoundingClientRect()
    if (box.width === 0 || box.height === 0) {
      problems.push(`${name}: not shown`)
      continue
    }
    if (box.left < 0 || box.top < 0 || box.right > innerWidth || box.bottom > innerHeight) {
      problems.push(
        `${name}: outside the window (${Math.round(box.left)},${Math.round(box.top)})-(${Math.round(box.right)},${Math.round(box.bottom)})`,
      )
    }
    const hit = document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2)
    if (!hit || !button.contains(hit)) problems.push(`${name}: covered by ${label(hit)}`)
  }
  return { names, problems }
}

/**
 * Scrolls to the lowest element of the shown page as a user would (only scrollable boxes move)
 * and says what keeps it out of reach, if anything.
 */
async function lowestElementProblems(): Promise<string[]> {
  const label = (element: Element | null): string =>
    element
      ? `${element.tagName.toLowerCase()}.${[...element.classList].slice(0, 4).join('.')} "${(element.textContent ?? '').trim().slice(0, 30)}"`
      : 'nothing'
  const start = document.getElementById('app-footer-start')!
  const end = document.getElementById('app-footer-end')!
  let footer: HTMLElement = start
  while (!footer.contains(end)) footer = footer.parentElement!
  const area = document.getElementById('app-page-top')!.nextElementSibling as HTMLElement
  const problems: string[] = []
  const footerTop = footer.getBoundingClientRect().top
  if (area.getBoundingClientRect().bottom > footerTop + 0.5) problems.push('the page area reaches under the footer')

  let lowest: Element | null = null
  let lowestBottom = -Infinity
  for (const element of area.querySelectorAll('*')) {
    if (element.closest('[role="dialog"]')) continue
    const box = element.getBoundingClientRect()
    if (box.width < 2 || box.height < 2 || !element.checkVisibility({ checkOpacity: true, visibilityProperty: true })) continue
    if (box.bottom >= lowestBottom) {
      lowest = element
      lowestBottom = box.bottom
    }
  }
  if (!lowest) return [...problems, 'the page shows nothing']
  lowest.scrollIntoView({ block: 'end', inline: 'nearest' })
  await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)))

  // Boxes a user cannot scroll must not have moved to show it.
  const scrolling = document.scrollingElement!
  if (scrolling.scrollTop !== 0 || scrolling.scrollLeft !== 0) problems.push('the whole window scrolled')
  for (let box = lowest.parentElement; box && box !== document.body; box = box.parentElement) {
    const overflow = getComputedStyle(box).overflowY
    if (box.scrollTop !== 0 && overflow !== 'auto' && overflow !== 'scroll') {
      problems.push(`${label(box)} moved although it does not scroll`)
    }
  }
  const box = lowest.getBoundingClientRect()
  if (box.bottom > footer.getBoundingClientRect().top + 0.5)
    problems.push(`${label(lowest)} stays under the footer (bottom ${Math.round(box.bottom)})`)
  const hit = document.elementFromPoint(box.left + box.width / 2, Math.max(box.top, box.bottom - 4))
  // An overlay laid over it inside the same box (a hover layer) does not hide it.
  const coveredBy = hit && !lowest.contains(hit) && !(area.contains(hit) && hit.parentElement?.contains(lowest)) ? hit : null
  if (!hit || coveredBy) {
    problems.push(`${label(lowest)} is covered by ${label(hit)}`)
  }
  return problems
}

describe('page layout with the title bar', () => {
  for (const size of SIZES) {
    it(`keeps footer buttons usable and content reachable at ${size.width} x ${size.height}`, async () => {
      const page = await env.openPanel({ token: E2E_OPERATOR_TOKEN, host: true, viewport: size })
      page.on('pageerror', (error) => pageErrors.push(error.message))
      await page.getByRole('button', { name: '最小化' }).waitFor()
      const found: Record<string, string[]> = {}
      for (const screen of SCREENS) {
        await screen.show(page)
        const footer = await page.evaluate(footerButtons)
        for (const name of screen.buttons) expect(footer.names, `${screen.name}: footer`).toContain(name)
        found[screen.name] = [...footer.problems, ...(await page.evaluate(lowestElementProblems))]
      }
      expect(found).toEqual(Object.fromEntries(SCREENS.map((screen) => [screen.name, []])))
    }, 180000)
  }
})
