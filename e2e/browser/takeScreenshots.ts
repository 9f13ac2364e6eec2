// Screenshots of the built panel against a sim with demo data, in both themes and three window sizes.
// Run: npx tsx e2e/browser/takeScreenshots.ts   (builds first, like the browser tests; KOVRA_E2E_REUSE_BUILD=1 skips it)
// Writes build/screenshots/<page>-<theme>-<width>x<height>.png.
import { mkdirSync } from 'node:fs'
import sharp from 'sharp'
import { fileURLToPath } from 'node:url'
import { startTestSim } from '../../interface/testing/sim'
import buildInterface from './globalSetup'
import { launchBrowser } from './browser'
import { serveBuild } from './staticServer'
import { E2E_INTERFACE_DIR, RECORDING_HOST_SCRIPT } from './e2ePaths'

const OUT = fileURLToPath(new URL('../../build/screenshots', import.meta.url))
const SIZES = [
  { width: 1280, height: 820 },
  { width: 1024, height: 700 },
  { width: 1600, height: 1000 },
]
const THEMES = ['dark', 'light'] as const

/** Pictures of a few colours, so tiles can be told apart. */
async function pictures(count: number) {
  const colours = ['#4a7bd0', '#d07a4a', '#4ad08c', '#b04ad0', '#d0c24a', '#4ac6d0']
  return Promise.all(
    Array.from({ length: count }, async (_, index) => ({
      name: `素材-${index + 1}.png`,
      mimeType: 'image/png',
      buffer: await sharp({ create: { width: 320, height: 240, channels: 3, background: colours[index % colours.length] } })
        .png()
        .toBuffer(),
    })),
  )
}

async function main(): Promise<void> {
  mkdirSync(OUT, { recursive: true })
  const files = await pictures(6)
  await buildInterface()
  const sim = await startTestSim({ speed: 1 })
  const web = await serveBuild(E2E_INTERFACE_DIR)
  const browser = await launchBrowser()
  try {
    for (const theme of THEMES) {
      for (const size of SIZES) {
        const context = await browser.newContext({ viewport: size, locale: 'zh-CN' })
        await context.addInitScript({ path: RECORDING_HOST_SCRIPT })
        await context.addInitScript(
          ({ url, theme: chosen }) => {
            localStorage.setItem('kovra-server-config', JSON.stringify({ baseUrl: url, deviceToken: 'dev_demo_ops', authMode: 'device' }))
            localStorage.setItem('kovra-theme', chosen)
          },
          { url: sim.url, theme },
        )
        const page = await context.newPage()
        const name = (view: string) => `${OUT}/${view}-${theme}-${size.width}x${size.height}.png`
        await page.goto(`${web.url}/`)
        await page.getByRole('button', { name: '刷新' }).waitFor()
        await page.waitForTimeout(1200)
        await page.screenshot({ path: name('overview') })

        await page.locator('[data-status-button]').click()
        await page.waitForTimeout(400)
        await page.screenshot({ path: name('status-centre') })
        // The question stopping the robot asks, while the demo robot runs.
        const toggle = page.locator('[data-worker-toggle]')
        if ((await toggle.count()) && !/已关闭|未知/.test((await toggle.getAttribute('title')) ?? '')) {
          await toggle.click()
          await page.getByRole('group', { name: '停止机器人？' }).waitFor()
          await page.waitForTimeout(300)
          await page.screenshot({ path: name('status-centre-stop') })
          await page.keyboard.press('Escape')
        }
        await page.keyboard.press('Escape')

        await page.getByRole('button', { name: '新任务' }).hover()
        await page.waitForTimeout(400)
        await page.screenshot({ path: name('new-task-menu') })
        await page.mouse.move(size.width - 40, size.height / 2)

        await page.goto(`${web.url}/tasks`)
        await page.waitForTimeout(2000)
        await page.screenshot({ path: name('tasks') })

        await page.locator('[data-row-more]').first().click()
        await page.locator('[data-row-menu]').waitFor()
        await page.screenshot({ path: name('tasks-more-menu') })
        await page.keyboard.press('Escape')
        for (const index of [0, 1])
          await page
            .locator('[data-row-id]')
            .nth(index)
            .click({ modifiers: ['Control'] })
        await page.getByRole('toolbar', { name: '批量操作' }).waitFor()
        await page.waitForTimeout(300)
        await page.screenshot({ path: name('tasks-selection') })
        await page.keyboard.press('Escape')

        // A running task cannot be edited, and the sim's worker moves on while the pictures are taken.
        await page.getByRole('listbox', { name: '任务列表' }).getByRole('option').filter({ hasNotText: '发布中' }).first().dblclick()
        await page.getByRole('dialog').waitFor()
        await page.waitForTimeout(1200)
        await page.screenshot({ path: name('task-editor') })
        await page.keyboard.press('Escape')

        await page.goto(`${web.url}/new/publish-item`)
        await page.locator('[data-new-task-flow]:visible [data-local-drop-zone] input[type="file"]').setInputFiles(files)
        // Each tile shows its small copy once the worker has made it.
        await page.waitForFunction(
          (count) => document.querySelectorAll('[data-tile-index] img[data-thumbnail]').length >= count,
          files.length,
        )
        await page.waitForTimeout(600)
        await page.screenshot({ path: name('new-task-materials') })

        // Step 2 with two accounts and no size yet, then the dialog of a refused submission.
        await page.getByRole('button', { name: '下一步' }).click()
        await page.getByRole('heading', { name: '发布选项' }).waitFor()
        for (const index of [0, 1]) await page.locator('[data-flow-accounts] [role="checkbox"]').nth(index).click()
        await page.waitForTimeout(600)
        await page.screenshot({ path: name('new-task-options') })
        await page.getByRole('button', { name: '提交入队' }).click()
        await page.getByRole('dialog', { name: '发布参数有误' }).waitFor()
        await page.waitForTimeout(500)
        await page.screenshot({ path: name('new-task-refused') })
        await page.keyboard.press('Enter')

        await page.goto(`${web.url}/accounts`)
        await page.getByRole('list', { name: '账号列表' }).waitFor()
        await page.waitForTimeout(1200)
        await page.screenshot({ path: name('accounts') })

        await page.goto(`${web.url}/processor`)
        await page.locator('[data-processor-drop-zone] input[type="file"]').setInputFiles(files.slice(0, 4))
        await page.waitForTimeout(1200)
        await page.screenshot({ path: name('processor') })

        for (const tab of ['server', 'processing', 'developer']) {
          await page.goto(`${web.url}/settings?tab=${tab}`)
          await page.getByRole('navigation', { name: '设置分类' }).waitFor()
          await page.waitForTimeout(1200)
          await page.screenshot({ path: name(`settings-${tab}`) })
        }
        await page.goto(`${web.url}/settings?tab=server`)
        await page.getByRole('button', { name: /界面与提示/ }).click()
        await page.waitForTimeout(800)
        await page.screenshot({ path: name('settings-preferences') })
        await context.close()
      }
    }
    const context = await browser.newContext({ viewport: SIZES[0], locale: 'zh-CN' })
    await context.addInitScript({ path: RECORDING_HOST_SCRIPT })
    const page = await context.newPage()
    await page.goto(`${web.url}/`)
    await page.getByRole('heading', { name: '设备连接' }).waitFor()
    await page.screenshot({ path: `${OUT}/connection-form-device-1280x820.png` })
    // The server search, answered with the sim and a loopback port where nothing listens.
    // A string, not a function: tsx would wrap a named function in a helper the page does not have.
    await page.evaluate(
      `window.__kovraTestCommands = { discover_kovra_servers: () => [{ base_url: ${JSON.stringify(sim.url)} }, { base_url: 'http://127.0.0.1:9' }] }`,
    )
    await page.getByRole('button', { name: '搜索服务端' }).click()
    await page.getByRole('list', { name: '找到的服务端' }).waitFor()
    await page.getByRole('list', { name: '找到的服务端' }).getByRole('button').first().click()
    // After the chosen entry's border has finished its transition.
    await page.waitForTimeout(400)
    await page.screenshot({ path: `${OUT}/connection-form-search-1280x820.png` })
    await page.getByRole('button', { name: '管理员维护' }).click()
    await page.getByRole('heading', { name: '管理员维护' }).waitFor()
    await page.screenshot({ path: `${OUT}/connection-form-1280x820.png` })
    await context.close()
    console.log(`screenshots in ${OUT}`)
  } finally {
    await browser.close()
    await web.close()
    await sim.close()
  }
}

void main()
