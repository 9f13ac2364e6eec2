// The shell end to end: start-up screens, operator login, feature-switch guard, offline and
// recovery, realtime dashboard reload, and the close guard (with a recording host bridge).
import { describe, expect, it } from 'vitest'
import type { Page } from 'playwright-core'
import { taskQueueOf } from '../../sim/taskQueue'
import { workerOf } from '../../sim/workerState'
import { seriousAxeFindings } from './axe'
import { DEMO_DEVICES, E2E_OPERATOR_TOKEN, emitHostEvent, hostCalls, useBrowserEnv } from './fixtures'

const env = useBrowserEnv()

const rail = (page: Page) => page.getByRole('navigation', { name: '主导航' })
const railLabels = (page: Page) =>
  rail(page)
    .locator('[data-nav-item]')
    .evaluateAll((items) => items.map((item) => item.getAttribute('aria-label')))

/** The workbench's first load fills the task store; its refresh button is enabled once that ends. */
async function workbenchLoaded(page: Page): Promise<void> {
  const refresh = page.getByRole('button', { name: '刷新' })
  await refresh.waitFor()
  await expect.poll(() => refresh.isEnabled()).toBe(true)
}

function gates(platforms: { qn: boolean; pdd: boolean; dy: boolean }) {
  return { ai_generation_enabled: true, material_processing_enabled: true, short_video_enabled: true, platforms }
}

async function dashboardRequests(): Promise<number> {
  const answer = await fetch(`${env.sim.url}/__sim/dashboard/requests`)
  return ((await answer.json()) as { count: number }).count
}

/** The panel's store of `id`, read in the page. */
function storeValue<T>(page: Page, id: string, member: string): Promise<T> {
  return page.evaluate(
    ([store, key]) => {
      const app = (document.getElementById('app') as unknown as { __vue_app__: any }).__vue_app__
      return app.config.globalProperties.$pinia._s.get(store)[key]
    },
    [id, member],
  )
}

describe('start-up and connection form', () => {
  it('shows the connection form when no credential is stored', async () => {
    const page = await env.openPanel()
    await page.getByRole('heading', { name: '设备连接' }).waitFor()
    expect(await page.getByRole('button', { name: '连接', exact: true }).isDisabled()).toBe(true)
    await page.getByRole('button', { name: '管理员维护' }).click()
    await page.getByRole('heading', { name: '管理员维护' }).waitFor()
    expect(await page.getByRole('button', { name: '管理员连接' }).isDisabled()).toBe(true)
    expect(await rail(page).count()).toBe(0)
  })

  it('lets a device in with its credential and remembers it, in the protected storage, across a reload', async () => {
    const page = await env.openPanel({ host: true })
    await page.getByRole('heading', { name: '设备连接' }).waitFor()
    expect(await page.getByRole('button', { name: '设备连接' }).getAttribute('aria-pressed')).toBe('true')
    await expect.poll(() => page.getByText('设备凭据保存在系统安全存储中，下次启动自动连接。').isVisible()).toBe(true)
    await page.getByLabel('服务端地址').fill(env.sim.url)
    await page.getByLabel('设备凭据').fill('dev_wrong')
    await page.getByLabel('设备凭据').press('Enter')
    await expect.poll(() => page.locator('[data-toast]').textContent()).toContain('设备连接失败')

    await page.getByLabel('设备凭据').fill(DEMO_DEVICES.shopA)
    await page.getByRole('button', { name: '连接', exact: true }).click()
    await rail(page).waitFor()
    expect(await storeValue(page, 'backend', 'currentUser')).toMatchObject({ id: 'u-shop-a' })
    // The credential went to the protected storage, never into the plain record.
    await expect.poll(() => hostCalls(page)).toContain('secrets.set')
    const record = JSON.parse((await page.evaluate(() => localStorage.getItem('kovra-server-config'))) ?? 'null')
    expect(record).toMatchObject({ baseUrl: env.sim.url, authMode: 'device', deviceToken: '', token: '' })

    await page.reload()
    await rail(page).waitFor()
    expect([await storeValue(page, 'backend', 'authMode'), await storeValue(page, 'backend', 'currentDevice')]).toEqual([
      'device',
      expect.objectContaining({ id: 'dev-a1' }),
    ])
    expect(await page.getByRole('heading', { name: '设备连接' }).count()).toBe(0)
  })

  it('searches for servers only when asked, names each with its version, and fills the address with one click', async () => {
    const page = await env.openPanel({ host: true })
    await page.getByRole('heading', { name: '设备连接' }).waitFor()
    await page.waitForTimeout(500)
    // Nothing searches by itself.
    expect(await hostCalls(page)).not.toContain('invoke:discover_kovra_servers')
    // The host's answer: the sim, and a loopback port where nothing listens.
    await page.evaluate((url) => {
      ;(window as any).__kovraTestCommands = {
        discover_kovra_servers: () =>
          new Promise((resolve) => setTimeout(() => resolve([{ base_url: url }, { base_url: 'http://127.0.0.1:9' }]), 1200)),
      }
    }, env.sim.url)
    await page.getByRole('button', { name: '搜索服务端' }).click()
    const status = page.locator('[data-server-search-status]')
    await expect.poll(() => status.textContent()).toContain('正在搜索本机与局域网')
    const found = page.getByRole('list', { name: '找到的服务端' })
    await expect.poll(() => status.textContent()).toContain('找到 2 个服务端')
    expect((await found.getByRole('button').allInnerTexts()).map((text) => text.replace(/\s+/g, ' '))).toEqual([
      `kovra-server v1.0.9 ${env.sim.url}`,
      '服务端 http://127.0.0.1:9',
    ])
    expect(await seriousAxeFindings(page)).toEqual([])
    await found.getByRole('button').first().click()
    expect(await page.getByLabel('服务端地址').inputValue()).toBe(env.sim.url)
    expect(await found.getByRole('button').first().getAttribute('aria-pressed')).toBe('true')
  })

  it('says once that a credential cannot be remembered without a protected storage', async () => {
    const page = await env.openPanel({ host: true, initScript: () => void ((window as any).__kovraTestSecretsUnavailable = true) })
    await page.getByLabel('服务端地址').fill(env.sim.url)
    await page.getByLabel('设备凭据').fill(DEMO_DEVICES.shopB)
    await page.getByRole('button', { name: '连接', exact: true }).click()
    await rail(page).waitFor()
    await expect.poll(() => page.locator('[data-toast]').textContent()).toContain('无法记住连接凭据，下次启动需要重新输入。')
  })

  it('fills in the address of the operator’s last maintenance login and says the login is not kept', async () => {
    // What a release build leaves after an operator login: the address, and no credential.
    const page = await env.openPanel({
      initScript: new Function(
        `localStorage.setItem('kovra-server-config', ${JSON.stringify(JSON.stringify({ operatorBaseUrl: 'http://127.0.0.1:38999' }))})`,
      ) as () => void,
    })
    await page.getByRole('heading', { name: '管理员维护' }).waitFor()
    expect(await page.getByLabel('服务端地址').inputValue()).toBe('http://127.0.0.1:38999')
    expect(await page.getByLabel('管理员令牌').inputValue()).toBe('')
    expect(await page.getByText('管理员维护登录不会被记住，下次启动需重新输入令牌（服务端地址会保留）。').isVisible()).toBe(true)
    // The device mode keeps its own address: the built-in default.
    await page.getByRole('button', { name: '设备连接' }).click()
    expect(await page.getByLabel('服务端地址').inputValue()).toBe('http://127.0.0.1:9')
  })

  it('refuses a wrong operator token with a toast and lets the right one in', async () => {
    const page = await env.openPanel()
    await page.getByRole('button', { name: '管理员维护' }).click()
    await page.getByLabel('服务端地址').fill(env.sim.url)
    await page.getByLabel('管理员令牌').fill('wrong-token')
    await page.getByLabel('管理员令牌').press('Enter')
    await expect.poll(() => page.locator('[data-toast]').textContent()).toContain('管理员连接失败')
    expect(await page.getByRole('heading', { name: '管理员维护' }).isVisible()).toBe(true)

    await page.getByLabel('管理员令牌').fill(E2E_OPERATOR_TOKEN)
    await page.getByRole('button', { name: '管理员连接' }).click()
    await rail(page).waitFor()
    expect(await railLabels(page)).toEqual(['工作台', '任务队列', '素材处理', '账号管理', '设置'])
  })
})

describe('feature switches', () => {
  it('leaves only 设置 without platforms, moves /tasks to /settings, and restores the rail live', async () => {
    const page = await env.openPanel({ deviceToken: DEMO_DEVICES.shopA, path: '/tasks' })
    await rail(page).waitFor()
    expect(await railLabels(page)).toContain('任务队列')

    await env.simControl('PUT', '/__sim/feature-gates/u-shop-a', gates({ qn: false, pdd: false, dy: false }))
    await expect.poll(() => railLabels(page)).toEqual(['设置'])
    await expect.poll(() => new URL(page.url()).pathname).toBe('/settings')
    expect(await page.getByRole('button', { name: '新任务' }).count()).toBe(0)

    await page.evaluate(() => ((window as unknown as { kovraNoReload: boolean }).kovraNoReload = true))
    await env.simControl('PUT', '/__sim/feature-gates/u-shop-a', gates({ qn: false, pdd: false, dy: true }))
    await expect.poll(() => railLabels(page)).toEqual(['工作台', '任务队列', '素材处理', '账号管理', '设置'])
    expect(await page.evaluate(() => (window as unknown as { kovraNoReload?: boolean }).kovraNoReload)).toBe(true)
    await env.simControl('PUT', '/__sim/feature-gates/u-shop-a', null)
  })
})

describe('server going away', () => {
  it('shows 服务端离线 while the sim restarts and recovers on its own', async () => {
    const page = await env.openPanel({ deviceToken: DEMO_DEVICES.operator })
    const statusButton = page.locator('[data-status-button]')
    // A workbench load cut off by the restart would rightly open its error dialog; let it finish first.
    await workbenchLoaded(page)
    await expect.poll(() => statusButton.getAttribute('title')).toBe('服务状态中心')

    await env.restartSim({ downMs: 1500, whileDown: () => expect.poll(() => statusButton.getAttribute('title')).toBe('服务端离线') })
    await expect.poll(() => statusButton.getAttribute('title'), { timeout: 25000 }).toBe('服务状态中心')
    await statusButton.click()
    await expect.poll(() => page.locator('[data-status-centre]').textContent()).toContain('服务端已连接')
  })
})

describe('realtime task events', () => {
  it('reloads the dashboard exactly once when a watched task completes', async () => {
    workerOf(env.sim.state).pause()
    const queue = taskQueueOf(env.sim.state)
    const task = queue.add({
      type: 'publish-item',
      title: '完成一次',
      status: 'processing',
      platform: 'qn',
      account: 'qn-flagship',
      user_id: 'admin',
      user_display_name: '管理员',
    })
    const page = await env.openPanel({ deviceToken: DEMO_DEVICES.operator })
    await workbenchLoaded(page)
    // Let the start-up loads settle before counting.
    await expect
      .poll(async () => {
        const start = await dashboardRequests()
        await page.waitForTimeout(600)
        return (await dashboardRequests()) - start
      })
      .toBe(0)
    const before = await dashboardRequests()

    queue.update(task.id, { status: 'completed', completed_at: new Date().toISOString() })
    await expect.poll(dashboardRequests).toBe(before + 1)
    await page.waitForTimeout(1500)
    expect(await dashboardRequests()).toBe(before + 1)

    // The same task announced again as completed is no news.
    queue.update(task.id, { title: '完成一次（改）' })
    await page.waitForTimeout(1000)
    expect(await dashboardRequests()).toBe(before + 1)
    workerOf(env.sim.state).resume()
  })
})

describe('close guard (recording host bridge)', () => {
  it('lists running tasks, refuses the system close, then terminates them and destroys the window', async () => {
    workerOf(env.sim.state).pause()
    const queue = taskQueueOf(env.sim.state)
    const base = { type: 'publish-item' as const, platform: 'qn', account: 'qn-flagship', user_id: 'admin', user_display_name: '管理员' }
    const running = queue.add({ ...base, title: '正在发布的春装', status: 'processing' })
    const debugging = queue.add({ ...base, title: '', status: 'debugging' })

    const page = await env.openPanel({ deviceToken: DEMO_DEVICES.operator, host: true })
    await page.getByRole('button', { name: '最小化' }).waitFor()
    expect(await page.getByRole('button', { name: '最大化' }).count()).toBe(1)
    await page.getByRole('button', { name: '最大化' }).click()
    await page.getByRole('button', { name: '还原' }).waitFor()
    await workbenchLoaded(page)
    await page.locator('[data-title-bar]').getByRole('button', { name: '关闭' }).click()
    const dialog = page.getByRole('dialog', { name: '关闭前终止任务？' })
    await dialog.waitFor()
    expect(await dialog.textContent()).toContain('正在发布的春装')
    expect(await dialog.textContent()).toContain(`任务 #${debugging.id}`)
    expect(await dialog.textContent()).toContain('调试中')
    expect(await dialog.textContent()).toContain('运行中')
    expect(await hostCalls(page)).not.toContain('destroy')

    await dialog.getByRole('button', { name: '返回' }).click()
    await dialog.waitFor({ state: 'detached' })
    await emitHostEvent(page, 'close-requested')
    await dialog.waitFor()
    expect(await hostCalls(page)).not.toContain('destroy')

    await dialog.getByRole('button', { name: '终止并关闭' }).click()
    await expect.poll(() => hostCalls(page)).toContain('destroy')
    expect(queue.get(running.id)?.status).toBe('cancelled')
    expect(queue.get(debugging.id)?.status).toBe('cancelled')
    workerOf(env.sim.state).resume()
  })

  it('closes at once when no task runs', async () => {
    const page = await env.openPanel({ deviceToken: DEMO_DEVICES.shopB, host: true })
    await rail(page).waitFor()
    await page.locator('[data-title-bar]').getByRole('button', { name: '关闭' }).click()
    await expect.poll(() => hostCalls(page)).toEqual(expect.arrayContaining(['close', 'destroy']))
  })
})

describe('kept pages and slots', () => {
  it('keeps the workbench with its scope while another page is shown, and hands the slots over', async () => {
    const page = await env.openPanel({ deviceToken: DEMO_DEVICES.operator })
    await workbenchLoaded(page)
    const scope = page.getByRole('navigation', { name: '工作台范围' })
    await scope.getByRole('button', { name: '淘宝' }).click()
    const overviewCapsule = page.locator('#app-footer-start').getByText('今日')
    expect(await overviewCapsule.count()).toBe(1)

    await rail(page).getByRole('link', { name: '任务队列' }).click()
    await expect.poll(() => new URL(page.url()).pathname).toBe('/tasks')
    await expect.poll(() => scope.count()).toBe(0)
    await expect.poll(() => overviewCapsule.count()).toBe(0)

    await rail(page).getByRole('link', { name: '工作台' }).click()
    await expect.poll(() => scope.getByRole('button', { name: '淘宝' }).getAttribute('aria-pressed')).toBe('true')
    expect(await overviewCapsule.count()).toBe(1)
  })

  it('opens a flow from the + menu by keyboard and leaves the focus in it; the rail marks the flow', async () => {
    const page = await env.openPanel({ deviceToken: DEMO_DEVICES.operator })
    await workbenchLoaded(page)
    const plus = rail(page).getByRole('button', { name: '新任务' })
    await plus.focus()
    await page.keyboard.press('Enter')
    await page.getByRole('menu', { name: '新任务' }).waitFor()
    // The arrows walk the entries; Enter takes the focused one.
    const content = page.getByRole('menuitem', { name: /发布内容/ })
    for (let step = 0; step < 3 && !(await content.evaluate((item) => item === document.activeElement)); step += 1) {
      await page.keyboard.press('ArrowDown')
    }
    await page.keyboard.press('Enter')
    await expect.poll(() => new URL(page.url()).pathname).toBe('/new/publish-content')
    await expect.poll(() => page.evaluate(() => document.activeElement?.getAttribute('data-task-kind'))).toBe('publish-content')
    expect(await plus.getAttribute('data-current-flow')).toBe('/new/publish-content')
    expect(await page.getByRole('heading', { level: 1, name: '发布内容' }).isVisible()).toBe(true)
  })
})

describe('status centre', () => {
  it('lets the operator stop the robot after one question, and start it with one click', async () => {
    workerOf(env.sim.state).resume()
    const page = await env.openPanel({ deviceToken: DEMO_DEVICES.operator })
    await rail(page).waitFor()
    await page.locator('[data-status-button]').click()
    const toggle = page.locator('[data-worker-toggle]')
    await toggle.waitFor()
    await toggle.hover()
    await expect.poll(() => toggle.getAttribute('title')).toBe('停止机器人')

    // One click stops all publishing, so it asks; "取消" (focused) and Escape both keep it running.
    const question = page.getByRole('group', { name: '停止机器人？' })
    const keepRunning = question.getByRole('button', { name: '取消' })
    await toggle.click()
    await question.waitFor()
    await expect.poll(() => keepRunning.evaluate((button) => button === document.activeElement)).toBe(true)
    await keepRunning.click()
    await question.waitFor({ state: 'detached' })
    await toggle.click()
    await question.waitFor()
    await page.keyboard.press('Escape')
    await question.waitFor({ state: 'detached' })
    // Escape answered the question only: the popover stays, the focus is back on the toggle.
    expect(await page.locator('[data-status-centre]').isVisible()).toBe(true)
    expect(await toggle.evaluate((button) => button === document.activeElement)).toBe(true)
    expect(workerOf(env.sim.state).isPaused).toBe(false)

    await toggle.click()
    await question.getByRole('button', { name: '确认停止' }).click()
    await expect.poll(() => workerOf(env.sim.state).isPaused).toBe(true)
    await question.waitFor({ state: 'detached' })
    await page.mouse.move(600, 400)
    await expect.poll(() => toggle.getAttribute('title')).toBe('机器人已关闭')

    await toggle.hover()
    await expect.poll(() => toggle.getAttribute('title')).toBe('启动机器人')
    await toggle.click()
    await expect.poll(() => workerOf(env.sim.state).isPaused).toBe(false)
    expect(await question.count()).toBe(0)
  })

  it.each(['dark', 'light'] as const)('asks its question legibly in the %s theme', async (theme) => {
    workerOf(env.sim.state).resume()
    const page = await env.openPanel({ deviceToken: DEMO_DEVICES.operator, theme })
    await rail(page).waitFor()
    await page.locator('[data-status-button]').click()
    await page.locator('[data-worker-toggle]').click()
    await page.getByRole('group', { name: '停止机器人？' }).waitFor()
    expect(await seriousAxeFindings(page, '[data-status-centre]')).toEqual([])
  })

  it('closes on Escape, giving the focus back to its button, and on a click outside', async () => {
    const page = await env.openPanel({ deviceToken: DEMO_DEVICES.operator, path: '/tasks' })
    await rail(page).waitFor()
    const button = page.locator('[data-status-button]')
    const centre = page.locator('[data-status-centre]')
    await button.click()
    await centre.waitFor()
    // The focus need not be inside: Escape from anywhere on the page closes it.
    await page.evaluate(() => (document.activeElement as HTMLElement | null)?.blur())
    await page.keyboard.press('Escape')
    await centre.waitFor({ state: 'detached' })
    expect(await button.evaluate((element) => element === document.activeElement)).toBe(true)
    expect(await button.getAttribute('aria-expanded')).toBe('false')

    await button.click()
    await centre.waitFor()
    const area = (await page.locator('[data-page-area]').boundingBox())!
    await page.mouse.click(area.x + area.width / 2, area.y + area.height - 20)
    await centre.waitFor({ state: 'detached' })
  })

  it('shows another user the state without a working toggle', async () => {
    const page = await env.openPanel({ deviceToken: DEMO_DEVICES.shopA })
    await rail(page).waitFor()
    await page.locator('[data-status-button]').click()
    const toggle = page.locator('[data-worker-toggle]')
    await toggle.waitFor()
    expect(await toggle.isDisabled()).toBe(true)
    expect(await page.locator('[data-status-centre]').getByText('中转服务').count()).toBe(0)
  })
})

describe('update prompt on Linux (recording host bridge)', () => {
  /** The host reports Linux; its update command answers `answer` and keeps the request it got. */
  function linuxHost(answer: unknown) {
    return new Function(`
      window.__kovraTestPlatform = 'linux'
      window.__kovraTestCommands = {
        download_and_install_update: (args) => { window.__installRequest = args.request; return ${JSON.stringify(answer)} },
      }`) as () => void
  }

  it.each([
    ['handed to the desktop’s package installer', null, '安装程序已打开，请按提示完成安装，然后重新启动 KOVRA。'],
    [
      'saved where no program opens it',
      { saved_path: '/tmp/KOVRA/updates/KOVRA_1.1.0_all.deb' },
      '没有找到可以打开安装包的程序，安装包已保存在 /tmp/KOVRA/updates/KOVRA_1.1.0_all.deb，请手动安装后重新启动 KOVRA。',
    ],
  ])('fetches the Debian package, and once it is %s lets the user go on', async (_case, answer, said) => {
    await env.simControl('PUT', '/__sim/client-update', { mode: 'mandatory' })
    try {
      const page = await env.openPanel({ deviceToken: DEMO_DEVICES.shopA, host: true, initScript: linuxHost(answer) })
      const prompt = page.getByRole('dialog', { name: '发现新版本' })
      await prompt.waitFor()
      expect(await prompt.getByRole('button', { name: '继续使用' }).count()).toBe(0)
      await prompt.getByRole('button', { name: '立即更新' }).click()
      await expect.poll(() => prompt.locator('[data-update-hand-over]').textContent()).toContain(said)
      const request = await page.evaluate(() => (window as any).__installRequest)
      expect(request).toMatchObject({
        file_name: 'KOVRA_1.1.0_all.deb',
        headers: [{ name: 'Authorization', value: `Bearer ${DEMO_DEVICES.shopA}` }],
      })

      await prompt.getByRole('button', { name: '继续使用' }).click()
      await prompt.waitFor({ state: 'hidden' })
      await rail(page).locator('[data-nav-item][aria-label="设置"]').click()
      await expect.poll(() => new URL(page.url()).pathname).toBe('/settings')
    } finally {
      await env.simControl('PUT', '/__sim/client-update', { mode: 'none' })
    }
  })

  it('gives no prompt when the server has nothing for Linux', async () => {
    await env.simControl('PUT', '/__sim/client-update', { mode: 'mandatory', platforms: ['windows'] })
    try {
      const page = await env.openPanel({ deviceToken: DEMO_DEVICES.shopA, host: true, initScript: linuxHost(null) })
      await rail(page).waitFor()
      await expect.poll(() => storeValue(page, 'backend', 'clientUpdateStatus')).toBe('latest')
      expect(await page.getByRole('dialog', { name: '发现新版本' }).count()).toBe(0)
    } finally {
      await env.simControl('PUT', '/__sim/client-update', { mode: 'none', platforms: ['windows', 'linux'] })
    }
  })
})

describe('update prompt (recording host bridge)', () => {
  it('cannot be dismissed and asks the host to install', async () => {
    await env.simControl('PUT', '/__sim/client-update', { mode: 'newer' })
    try {
      const page = await env.openPanel({ deviceToken: DEMO_DEVICES.operator, host: true })
      const prompt = page.getByRole('dialog', { name: '发现新版本' })
      await prompt.waitFor()
      expect(await prompt.getByRole('button', { name: '关闭' }).count()).toBe(0)
      await page.keyboard.press('Escape')
      await page.waitForTimeout(300)
      expect(await prompt.isVisible()).toBe(true)

      await prompt.getByRole('button', { name: '立即更新' }).click()
      await expect.poll(() => hostCalls(page)).toContain('invoke:download_and_install_update')
      // The recording host refuses the command: the prompt stays with the failure shown.
      await expect.poll(() => page.locator('[data-toast]').textContent()).toContain('更新失败')
      expect(await prompt.isVisible()).toBe(true)
    } finally {
      await env.simControl('PUT', '/__sim/client-update', { mode: 'none' })
    }
  })
})
