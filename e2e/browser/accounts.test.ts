// The accounts page in Chromium against a real sim: adding an account through its SMS login,
// a failed login filled in again, what a user space may do with a shared copy, sharing, and
// the workbench that a running task blocks, and the toasts of an added account: each step once,
// above the waiting login dialog and below the page-top tabs.
import { afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest'
import type { Locator, Page } from 'playwright-core'
import { E2E_OPERATOR_TOKEN, useBrowserEnv } from './fixtures'
import { seriousAxeFindings } from './axe'
import { accountStoreOf } from '../../sim/accountStore'
import { accountSessionsOf } from '../../sim/accountSessions'
import { taskQueueOf } from '../../sim/taskQueue'

// No demo data: every account and task here is one a test made. The login takes its normal pace.
const env = useBrowserEnv({ seed: 'empty', speed: 1 })

const SHOP_A_DEVICE = 'dev_accounts_a'
const SHOP_B_DEVICE = 'dev_accounts_b'

const pageErrors: string[] = []
afterEach(() => {
  expect(pageErrors.splice(0)).toEqual([])
})

beforeAll(() => {
  const state = env.sim.state
  state.addUser({ id: 'u-a', name: '华东店铺组', role: 'user' })
  state.addUser({ id: 'u-b', name: '华南店铺组', role: 'user' })
  state.addUser({ id: 'u-off', name: '停用店铺组', role: 'user', status: 'disabled' })
  state.addDevice({ id: 'dev-a', name: '运营电脑 A', user_id: 'u-a', token: SHOP_A_DEVICE })
  state.addDevice({ id: 'dev-b', name: '运营电脑 B', user_id: 'u-b', token: SHOP_B_DEVICE })
})

beforeEach(() => {
  const store = accountStoreOf(env.sim.state)
  const sessions = accountSessionsOf(env.sim.state)
  for (const row of [...store.all()]) {
    sessions.forget(row)
    store.remove(row)
  }
  store.add({
    platform: 'qn',
    id: '旗舰店',
    owner: 'admin',
    label: '旗舰店 (千牛)',
    username: 'kovra_flagship',
    password: 'Demo#1',
    enabled: true,
    granted: ['u-a'],
  })
  store.add({ platform: 'dy', id: '华东抖店', owner: 'u-a', username: 'hd_dy', password: 'Demo#2', enabled: true })
  store.add({ platform: 'pdd', id: '备用店', owner: 'admin', username: 'kovra_backup', password: 'Demo#3', enabled: false })
})

async function openAccounts(who: { deviceToken?: string; initScript?: () => void } = {}): Promise<Page> {
  const page = await env.openPanel({
    ...(who.deviceToken ? { deviceToken: who.deviceToken } : { token: E2E_OPERATOR_TOKEN }),
    path: '/accounts',
    initScript: who.initScript,
  })
  page.on('pageerror', (error) => pageErrors.push(error.message))
  await page.getByRole('list', { name: '账号列表' }).waitFor()
  return page
}

function row(page: Page, key: string): Locator {
  return page.locator(`[data-account-row][data-account-key="${key}"]`)
}

const toast = (page: Page) => page.locator('[data-toast]')
const dialog = (page: Page, name: string) => page.getByRole('dialog', { name })

async function expectNoAxeFindings(page: Page, include?: string): Promise<void> {
  expect(await seriousAxeFindings(page, include)).toEqual([])
}

async function fillForm(page: Page, fields: { alias: string; username: string; password: string }): Promise<void> {
  const form = dialog(page, '添加账号')
  await form.getByLabel('账号别名').fill(fields.alias)
  await form.getByLabel('登录账号').fill(fields.username)
  await form.getByLabel('登录密码').fill(fields.password)
}

describe('accounts page', () => {
  it('adds an enabled account through its login: a wrong code is refused, the right one logs in', async () => {
    const page = await openAccounts()
    await expectNoAxeFindings(page)
    await page.getByRole('button', { name: '添加账号' }).click()
    await fillForm(page, { alias: '新开店', username: 'new_shop', password: 'Pw#2024' })
    await expectNoAxeFindings(page, '[role="dialog"]')
    await dialog(page, '添加账号').getByRole('button', { name: '添加账号' }).click()

    const login = dialog(page, '账号登录中')
    await login.getByText('正在登录账号，请稍候').waitFor()
    await expect.poll(() => login.getByText('淘宝 / 新开店').count()).toBe(1)
    const code = login.getByLabel('验证码')
    await code.waitFor()
    await login.getByText('正在等待短信验证码，请输入收到的验证码').waitFor()
    await expectNoAxeFindings(page, '[role="dialog"]')
    await code.fill('000000')
    await login.getByRole('button', { name: '提交验证码' }).click()
    await expect.poll(() => login.locator('[data-code-error]').textContent()).toBe('验证码错误，请重新输入')
    await code.fill('246810')
    await code.press('Enter')
    await expect.poll(() => login.isVisible()).toBe(false)
    // "账号登录成功" comes first and is at once followed by this (toasts.test.ts follows each one).
    await expect.poll(() => toast(page).textContent()).toContain('账号已添加')
    await row(page, 'qn:新开店').waitFor()
    expect(accountStoreOf(env.sim.state).find('admin', 'qn', '新开店')?.password).toBe('Pw#2024')
    // The new row is marked for a moment and says its login is valid.
    await expect.poll(() => row(page, 'qn:新开店').getAttribute('data-highlighted')).toBe('true')
    expect(await row(page, 'qn:新开店').locator('[data-login-state]').textContent()).toBe('登录有效')
    await expect.poll(() => row(page, 'qn:新开店').getAttribute('data-highlighted'), { timeout: 5000 }).toBe(null)
  })

  it('shows each login state on its row and logs an account in again from there', async () => {
    const state = (page: Page, key: string) => row(page, key).locator('[data-login-state]').textContent()
    const page = await openAccounts()
    // Nothing heard of its login yet; a disabled account has no login to show or redo.
    expect(await state(page, 'qn:旗舰店')).toBe('登录状态未知')
    expect(await row(page, 'pdd:备用店').locator('[data-login-state]').count()).toBe(0)
    expect(await row(page, 'pdd:备用店').getByRole('button', { name: '重新登录' }).count()).toBe(0)

    await env.simControl('POST', '/__sim/accounts/next-login', { outcome: 'error', message: '登录失败：密码已过期' })
    await row(page, 'qn:旗舰店').getByRole('button', { name: '重新登录' }).click()
    const failure = dialog(page, '账号登录失败')
    await expect.poll(() => failure.locator('[data-login-failure]').textContent()).toBe('登录失败：密码已过期')
    // "重新填写" after an existing account's login opens that account's own form.
    await failure.getByRole('button', { name: '重新填写' }).click()
    const form = dialog(page, '编辑账号')
    expect(await form.getByLabel('账号别名').inputValue()).toBe('旗舰店')
    await form.getByRole('button', { name: '取消' }).click()
    expect(await state(page, 'qn:旗舰店')).toBe('登录失败')
    expect(await row(page, 'qn:旗舰店').locator('[data-login-state]').getAttribute('title')).toBe('登录失败：登录失败：密码已过期')

    await row(page, 'qn:旗舰店').getByRole('button', { name: '重新登录' }).click()
    const login = dialog(page, '账号登录中')
    await login.getByLabel('验证码').waitFor()
    expect(await state(page, 'qn:旗舰店')).toBe('等待验证码')
    await expectNoAxeFindings(page)
    await login.getByLabel('验证码').fill('246810')
    await login.getByLabel('验证码').press('Enter')
    await expect.poll(() => state(page, 'qn:旗舰店')).toBe('登录有效')
  })

  it('after a failed login, "重新填写" brings back the same fields', async () => {
    expect((await env.simControl('POST', '/__sim/accounts/next-login', { outcome: 'error', message: '登录失败：密码错误' })).status).toBe(
      204,
    )
    const page = await openAccounts()
    await page.getByRole('navigation', { name: '账号平台筛选' }).getByRole('button', { name: '拼多多' }).click()
    await page.getByRole('button', { name: '添加账号' }).click()
    await fillForm(page, { alias: '拼多多新店', username: 'pdd_new', password: 'Secret#9' })
    await dialog(page, '添加账号').getByRole('button', { name: '添加账号' }).click()

    const failure = dialog(page, '账号登录失败')
    await expect.poll(() => failure.locator('[data-login-failure]').textContent()).toBe('登录失败：密码错误')
    await expectNoAxeFindings(page, '[role="dialog"]')
    await failure.getByRole('button', { name: '重新填写' }).click()
    const form = dialog(page, '添加账号')
    await form.waitFor()
    expect(await form.getByLabel('账号别名').inputValue()).toBe('拼多多新店')
    expect(await form.getByLabel('登录账号').inputValue()).toBe('pdd_new')
    expect(await form.getByLabel('登录密码').inputValue()).toBe('Secret#9')
    expect(await form.getByLabel('登录密码').getAttribute('type')).toBe('password')
    expect(await form.locator('[data-select-label]').textContent()).toBe('拼多多')
    expect(accountStoreOf(env.sim.state).find('admin', 'pdd', '拼多多新店')).toBeUndefined()
  })

  it('shows a user space its shared copy without edit, share or delete, and keeps the alias of its own account', async () => {
    const page = await openAccounts({ deviceToken: SHOP_A_DEVICE })
    const copy = row(page, 'qn:旗舰店')
    await copy.waitFor()
    expect(await copy.getByRole('button').count()).toBe(0)
    await expectNoAxeFindings(page)

    const own = row(page, 'dy:华东抖店')
    expect(await own.getByRole('button').evaluateAll((buttons) => buttons.map((button) => button.getAttribute('aria-label')))).toEqual([
      '重新登录',
      '编辑',
    ])
    await own.getByRole('button', { name: '编辑' }).click()
    const form = dialog(page, '编辑账号')
    expect(await form.getByLabel('账号别名').isDisabled()).toBe(true)
    await form.getByLabel('登录账号').fill('hd_dy_new')
    await form.getByRole('button', { name: '保存修改' }).click()
    await expect.poll(() => toast(page).textContent()).toContain('账号已保存')
    expect(accountStoreOf(env.sim.state).find('u-a', 'dy', '华东抖店')?.username).toBe('hd_dy_new')
  })

  it('sharing an account with a user space makes it appear there', async () => {
    const page = await openAccounts()
    await row(page, 'qn:旗舰店').getByRole('button', { name: '授权用户' }).click()
    const share = dialog(page, '授权用户')
    const offered = share.getByRole('list', { name: '可授权用户' })
    await offered.waitFor()
    // The owner's space is not offered, nor a disabled one; the current grant starts chosen.
    expect(
      await offered
        .getByRole('button')
        .evaluateAll((buttons) => buttons.map((b) => [b.textContent?.trim(), b.getAttribute('aria-pressed')])),
    ).toEqual([
      ['华东店铺组u-a', 'true'],
      ['华南店铺组u-b', 'false'],
    ])
    await expectNoAxeFindings(page, '[role="dialog"]')
    await offered.getByRole('button', { name: /华南店铺组/ }).click()
    await share.getByRole('button', { name: '保存授权' }).click()
    await expect.poll(() => toast(page).textContent()).toContain('授权用户已保存')
    await expect.poll(() => row(page, 'qn:旗舰店').locator('[data-account-users]').textContent()).toContain('华南店铺组')

    const shopB = await openAccounts({ deviceToken: SHOP_B_DEVICE })
    await row(shopB, 'qn:旗舰店').waitFor()
  })

  it('a running task blocks the workbench; "中断并打开" cancels the task and opens it', async () => {
    const operator = { 'X-Kovra-Token': E2E_OPERATOR_TOKEN }
    await fetch(`${env.sim.url}/queue/pause`, { method: 'POST', headers: operator })
    const task = taskQueueOf(env.sim.state).add(
      {
        type: 'publish-item',
        title: '春季新款针织开衫',
        status: 'processing',
        platform: 'qn',
        account: '旗舰店',
        user_id: 'admin',
        user_display_name: '管理员',
      },
      false,
    )
    const page = await openAccounts()
    await row(page, 'qn:旗舰店').getByRole('button', { name: '打开工作台' }).click()
    const blocked = dialog(page, '当前业务服务正在运行')
    await blocked.getByText('春季新款针织开衫 正在使用这个账号。中断后会打开店铺工作台。').waitFor()
    await expectNoAxeFindings(page, '[role="dialog"]')
    await blocked.getByRole('button', { name: '中断并打开' }).click()
    await expect.poll(() => toast(page).textContent()).toContain('已中断当前任务，正在打开工作台')
    expect(taskQueueOf(env.sim.state).get(task.id)?.status).toBe('cancelled')
    await row(page, 'qn:旗舰店').getByRole('button', { name: '停止工作台' }).click()
    await expect.poll(() => toast(page).textContent()).toContain('工作台已关闭')
    await row(page, 'qn:旗舰店').getByRole('button', { name: '打开工作台' }).waitFor()
    await fetch(`${env.sim.url}/queue/resume`, { method: 'POST', headers: operator })
  })
})

/** Records the text of every toast as it appears; a toast moved between layers counts once. */
function toastRecorder(): void {
  const w = window as unknown as { __toasts: string[] }
  w.__toasts = []
  const seen = new WeakSet<Element>()
  new MutationObserver(() => {
    for (const shown of document.querySelectorAll('[data-toast]')) {
      if (seen.has(shown)) continue
      seen.add(shown)
      w.__toasts.push(shown.querySelector('[data-toast-text]')?.textContent?.trim() ?? '')
    }
  }).observe(document, { childList: true, subtree: true })
}

const toastsSeen = (page: Page) => page.evaluate(() => (window as unknown as { __toasts: string[] }).__toasts)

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

describe('toasts of the accounts page', () => {
  it('announce each step of adding an account once, above the waiting login dialog and below the page-top tabs', async () => {
    const page = await openAccounts({ initScript: toastRecorder })
    await page.getByRole('button', { name: '添加账号' }).click()
    await fillForm(page, { alias: '新开店', username: 'new_shop', password: 'Pw#2024' })
    await dialog(page, '添加账号').getByRole('button', { name: '添加账号' }).click()

    // The login dialog waits for the code; the toast asking for it is not behind the backdrop.
    const login = dialog(page, '账号登录中')
    const code = login.getByLabel('验证码')
    await code.waitFor()
    await expect.poll(() => toast(page).textContent()).toContain('需要输入验证码')
    expect(await toastOnTop(page)).toBe(true)
    expect(overlaps((await toast(page).boundingBox())!, (await login.boundingBox())!)).toBe(false)

    await code.fill('246810')
    await code.press('Enter')
    await row(page, 'qn:新开店').waitFor()
    await expect.poll(() => toastsSeen(page)).toContain('账号已添加')
    // Late reports of the same login (the realtime event, the status read after saving) stay quiet.
    await page.waitForTimeout(1500)
    expect(await toastsSeen(page)).toEqual(['需要输入验证码', '账号登录成功', '账号已添加'])

    // With no dialog open the toast sits in the page, clear of the page-top tabs.
    await expect.poll(() => toast(page).count()).toBe(1)
    const tabs = (await page.getByRole('navigation', { name: '账号平台筛选' }).boundingBox())!
    const box = (await toast(page).boundingBox())!
    expect(box.y).toBeGreaterThanOrEqual(tabs.y + tabs.height)
    expect(await toastOnTop(page)).toBe(true)
  })
})

describe('accounts page on a slow or confused server', () => {
  afterEach(() => env.simControl('DELETE', '/__sim/faults'))

  async function plan(fault: Record<string, unknown>): Promise<void> {
    expect((await env.simControl('POST', '/__sim/faults', fault)).status).toBe(204)
  }

  const failure = (page: Page) => page.locator('[data-load-failure]')

  it.each([
    // Bounds shrunk 20 times: the whole answer must be in within 3 s, while a byte every 0.5 s
    // never lets the silence bound end it.
    { name: 'drips its answer a byte every 0.5 s', fault: { kind: 'drip' }, message: /^请求超时：服务端 3 秒内没有传完应答$/ },
    {
      name: 'answers JSON of the wrong shape',
      fault: { kind: 'answer', body: { accounts: [] } },
      message: /^账号列表：服务器返回的数据无法识别$/,
    },
    { name: 'answers an HTML page', fault: { kind: 'garbage' }, message: /^服务器返回的数据无法识别$/ },
  ])('says the list failed to load when the server $name, and loads it on retry', async ({ fault, message }) => {
    await plan({ ...fault, path: '/accounts', times: 'always' })
    const page = await env.openPanel({ token: E2E_OPERATOR_TOKEN, path: '/accounts', requestBoundScale: 0.05 })
    page.on('pageerror', (error) => pageErrors.push(error.message))
    await expect
      .poll(
        () =>
          failure(page)
            .locator('[data-load-failure-message]')
            .textContent({ timeout: 1000 })
            .catch(() => ''),
        { timeout: 20000 },
      )
      .toMatch(message)
    expect(await failure(page).getByText('账号加载失败').count()).toBe(1)
    // Neither placeholders nor an empty list stand for the server's answer.
    expect(await page.getByRole('list', { name: '正在加载账号' }).count()).toBe(0)
    expect(await page.locator('[data-accounts-empty]').count()).toBe(0)
    await expectNoAxeFindings(page)

    await env.simControl('DELETE', '/__sim/faults')
    await failure(page).getByRole('button', { name: '重试' }).click()
    await row(page, 'qn:旗舰店').waitFor()
    expect(await failure(page).count()).toBe(0)
  })

  it('adds an account whose login code comes long after the usual request bound', async () => {
    const page = await env.openPanel({ token: E2E_OPERATOR_TOKEN, path: '/accounts', fakeClock: true })
    page.on('pageerror', (error) => pageErrors.push(error.message))
    await page.getByRole('list', { name: '账号列表' }).waitFor()
    await page.getByRole('button', { name: '添加账号' }).click()
    await fillForm(page, { alias: '慢验证码店', username: 'slow_code', password: 'Pw#slow' })
    await dialog(page, '添加账号').getByRole('button', { name: '添加账号' }).click()
    const login = dialog(page, '账号登录中')
    const code = login.getByLabel('验证码')
    await code.waitFor()

    // The user takes 35 s to find the text message: past the usual 30 s a request may stay silent.
    await page.clock.fastForward(35000)
    await page.waitForTimeout(500)
    expect(await dialog(page, '账号登录失败').count()).toBe(0)
    expect(await code.isVisible()).toBe(true)

    await code.fill('246810')
    await login.getByRole('button', { name: '提交验证码' }).click()
    await expect.poll(() => toast(page).textContent()).toContain('账号已添加')
    await row(page, 'qn:慢验证码店').waitFor()
    expect(await dialog(page, '账号登录失败').count()).toBe(0)
  })
})
