// The two engines the board is measured in, behind one small interface: headless Chromium through
// Playwright, and the real kovra window (WebKitGTK under Xvfb) through WebKitWebDriver, signed in
// as the operator through the connection form the way a user signs in.
import { chromium } from 'playwright-core'
import { existsSync } from 'node:fs'
import type { RunningSim } from '../../sim/server'
import { serveBuild } from '../../e2e/browser/staticServer'
import { startDesktop } from '../../e2e/native/desktop'
import { binary, connectThroughForm, startPanel } from '../../e2e/native/panel'
import { commandName, tree } from '../processTree'

export interface Engine {
  name: string
  /** The engine's processes (browser, renderer, GPU or web, network), for their CPU time. */
  processes(): number[]
  /** Runs an async function body in the page and answers what it resolves to. */
  run<T>(body: string): Promise<T>
  close(): Promise<void>
}

/** Opens `route` and waits until `selector` is in the document. */
export function openRoute(route: string, selector: string): string {
  return `
  const app = document.getElementById('app').__vue_app__
  await app.config.globalProperties.$router.push(${JSON.stringify(route)})
  const deadline = Date.now() + 120000
  while (!document.querySelector(${JSON.stringify(selector)})) {
    if (Date.now() > deadline) throw new Error('${route} did not show ${selector}')
    await new Promise((resolve) => setTimeout(resolve, 100))
  }`
}

/** The board (route /tasks) with its rows in the document. */
const OPEN_BOARD = openRoute('/tasks', '[data-task-scroller] [data-row-id]')

export async function openChromium(sim: RunningSim, buildDir: string, token: string, open = OPEN_BOARD): Promise<Engine> {
  const web = await serveBuild(buildDir)
  const browser = await chromium.launch({
    executablePath: '/usr/bin/chromium',
    headless: true,
    args: [
      '--no-sandbox',
      '--disable-gpu',
      '--disable-background-networking',
      '--disable-component-update',
      '--no-first-run',
      '--disable-sync',
    ],
  })
  const close = async () => {
    await browser.close()
    await web.close()
  }
  try {
    const context = await browser.newContext({ viewport: { width: 1280, height: 820 }, locale: 'zh-CN' })
    // This build honours a stored operator record (built with KOVRA_ENABLE_ADMIN_LOGIN).
    const record = JSON.stringify({ baseUrl: sim.url, token, deviceToken: '', authMode: 'admin', user: null, device: null })
    await context.addInitScript((value) => localStorage.setItem('kovra-server-config', value), record)
    const page = await context.newPage()
    await page.goto(`${web.url}/`)
    await page.waitForFunction(
      () => (document.getElementById('app') as any)?.__vue_app__?.config.globalProperties.$pinia._s.get('backend')?.isReady,
      null,
      { timeout: 120_000 },
    )
    const engine: Engine = {
      name: 'Chromium headless',
      processes: () => tree(process.pid).filter((pid) => /chrom/i.test(commandName(pid))),
      run: <T>(body: string) => page.evaluate(`(async () => { ${body} })()`) as Promise<T>,
      close,
    }
    await engine.run(open)
    return engine
  } catch (error) {
    await close()
    throw error
  }
}

export async function openWindow(sim: RunningSim, token: string, open = OPEN_BOARD): Promise<Engine> {
  if (!existsSync(binary)) throw new Error(`${binary} is missing: run make build first`)
  const desktop = await startDesktop({ secretService: true })
  let panel: Awaited<ReturnType<typeof startPanel>> | undefined
  const close = async () => {
    await panel?.close()
    desktop.stop()
  }
  try {
    panel = await startPanel(desktop.env)
    await connectThroughForm(panel.session, sim.url, token)
    const session = panel.session
    // A measured phase runs for many seconds inside one script.
    await session.setScriptTimeout(600_000)
    const engine: Engine = {
      name: 'kovra window (WebKitGTK, Xvfb)',
      // kovra and its web and network processes: the driver's tree without the driver.
      processes: () => tree(panel!.driver.pid).slice(1),
      run: <T>(body: string) => session.run<T>(body),
      close,
    }
    engine.name = `kovra window (WebKitGTK, Xvfb, ${await engine.run<string>(`return window.__kovraRendering`)} painting)`
    await engine.run(open)
    return engine
  } catch (error) {
    await close()
    throw error
  }
}
