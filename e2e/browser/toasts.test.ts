// Toasts in Chromium against a real sim: adding an account through its SMS login announces each
// step once, and the toast stays where the user can see it: below the page-top tabs, and above the
// backdrop of a dialog that waits for the user.
import { afterEach, beforeEach, describe, expect, it } from 'vitest'
import type { Page } from 'playwright-core'
import { E2E_OPERATOR_TOKEN, useBrowserEnv } from './fixtures'
import { accountStoreOf } from '../../sim/accountStore'
import { accountSessionsOf } from '../../sim/accountSessions'

const env = useBrowserEnv({ seed: 'empty', speed: 1 })

const pageErrors: string[] = []
afterEach(() => {
  expect(pageErrors.splice(0)).toEqual([])
})

beforeEach(() => {
  const store = accountStoreOf(env.sim.state)
  const sessions = accountSessionsOf(env.sim.state)
  for (const account of [...store.all()]) {
    sessions.forget(account)
    store.remove(account)
  }
  store.add({ platform: 'qn', id: '旗舰店', owner: 'admin', username: 'kovra_flagship', password: 'Demo#1', enabled: true })
})

/** Records the text of every toast as it appears; a toast moved between layers counts once. */
function toastRecorder(): void {
  const w = window as unknown as { __toasts: string[] }
  w.__toasts = []
  const seen = new WeakSet<Element>()
  new MutationObserver(() => {
    for (const toast of document.querySelectorAll('[data-toast]')) {
      if (seen.has(toast)) continue
      seen.add(toast)
      w.__toasts.push(toast.querySelector('[data-toast-text]')?.textContent?.trim() ?? '')
    }
  }).observe(document, { childList: true, subtree: true })
}

const toastsSeen = (page: Page) => page.evaluate(() => (window as unknown as { __toasts: string[] }).__toasts)

async function openAccounts(): Promise<Page> {
  const page = await env.openPanel({ token: E2E_OPERATOR_TOKEN, path: '/accounts', initScript: toastRecorder })
  page.on('pageerror', (error) => pageErrors.push(error.message))
  await page.getByRole('list', { name: '账号列表' }).waitFor()
  return page
}

/** Whatever is drawn at the middle of the toast is the toast itself: no backdrop lies over it. */
function toastOnTop(page: Page): Promise<boolean> {
  return page.locator('[data-toast]').evaluate((toast) => {
    const box = toast.getBoundingClientRect()
    const hit = document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2)
    return hit !== null && toast.contains(hit)
  })
}

function overlaps(a: { x: number; y: number; width: number; height: number }, b: typeof a): boolean {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height
}

describe('toasts', () => {
  it('announce each step of adding an account once, above the waiting login dialog and below the page-top tabs', async () => {
    const page = await openAccounts()
    await page.getByRole('button', { name: '添加账号' }).click()
    const form = page.getByRole('dialog', { name: '添加账号' })
    await form.getByLabel('账号别名').fill('新开店')
    await form.getByLabel('登录账号').fill('new_shop')
    await form.getByLabel('登录密码').fill('Pw#2024')
    await form.getByRole('button', { name: '添加账号' }).click()

    // The login dialog waits for the code; the toast asking for it is not behind the backdrop.
    const login = page.getByRole('dialog', { name: '账号登录中' })
    const code = login.getByLabel('验证码')
    await code.waitFor()
    const toast = page.locator('[data-toast]')
    await expect.poll(() => toast.textContent()).toContain('需要输入验证码')
    expect(await toastOnTop(page)).toBe(true)
    expect(overlaps((await toast.boundingBox())!, (await login.boundingBox())!)).toBe(false)

    await code.fill('246810')
    await code.press('Enter')
    await page.locator('[data-account-row][data-account-key="qn:新开店"]').waitFor()
    await expect.poll(() => toastsSeen(page)).toContain('账号已添加')
    // Late reports of the same login (the realtime event, the status read after saving) stay quiet.
    await page.waitForTimeout(1500)
    expect(await toastsSeen(page)).toEqual(['需要输入验证码', '账号登录成功', '账号已添加'])

    // With no dialog open the toast sits in the page, clear of the page-top tabs.
    await expect.poll(() => toast.count()).toBe(1)
    const tabs = (await page.getByRole('navigation', { name: '账号平台筛选' }).boundingBox())!
    const box = (await toast.boundingBox())!
    expect(box.y).toBeGreaterThanOrEqual(tabs.y + tabs.height)
    expect(await toastOnTop(page)).toBe(true)
  })
})
