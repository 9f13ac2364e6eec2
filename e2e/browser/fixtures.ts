/**
 * Shared fixtures of the browser end-to-end tests.
 *
 * A test file typically does:
 *
 *   const env = useBrowserEnv()                       // sim + built interface + Chromium, per file
 *   it('…', async () => {
 *     const page = await env.openPanel({ deviceToken: DEMO_DEVICES.operator })
 *     await page.getByRole('navigation', { name: '主导航' }).waitFor()
 *     env.simEvent('customer_features.updated')        // or await env.simControl('PUT', '/__sim/…', body)
 *   })
 *
 * - `useBrowserEnv(options)` registers beforeAll/afterAll hooks: a real sim on a free loopback
 *   port (test controls on, fixed operator token `E2E_OPERATOR_TOKEN`), a static server for the
 *   interface built by globalSetup.ts (build/e2e/interface, constants in e2ePaths.ts;
 *   KOVRA_E2E_REUSE_BUILD=1 skips the build), and one
 *   headless Chromium. Every `openPanel` gets a fresh browser context (empty local storage);
 *   contexts are closed after each test.
 * - `openPanel({ token | deviceToken, path, theme, viewport, host, initScript, requestBoundScale, fakeClock })`
 *   writes the connection record
 *   `kovra-server-config` (credential in its JSON, as the connection loader accepts) before the
 *   page loads, so the panel connects with no typing. Without a credential the record is left out
 *   and the panel ends on the connection form. `host: true` installs a recording stand-in for the
 *   desktop host bridge (`window.kovraHost`, recordingHost.js), so the title bar and close guard
 *   are active; read its calls with `hostCalls(page)` and raise host events with
 *   `emitHostEvent(page, 'close-requested')`. Stored operator records are honoured by this build.
 * - A Vue warning in any page of the test fails that test (the build keeps Vue's warnings).
 * - `DEMO_DEVICES` are the sim's seeded device credentials (operator space, `u-shop-a`, `u-shop-b`).
 * - `simEvent(type, payload)` broadcasts a realtime event from the sim; `simControl` calls the
 *   sim's /__sim/ test controls; `restartSim()` stops the sim and starts a fresh one on the same
 *   port with the same token (open panels see the server go away and come back).
 * - `env.sim` is the running sim (its `state` is in-process, for seeding tasks directly).
 */
import { afterAll, afterEach, beforeAll } from 'vitest'
import type { Browser, BrowserContext, Page } from 'playwright-core'
import type { Socket } from 'node:net'
import { startTestSim, type RunningSim } from '../../interface/testing/sim'
import type { SimOptions } from '../../sim/options'
import { serveBuild, type StaticServer } from './staticServer'
import { E2E_INTERFACE_DIR, RECORDING_HOST_SCRIPT } from './e2ePaths'
import { launchBrowser } from './browser'

export { CHROMIUM_ARGS, launchBrowser } from './browser'

export const E2E_OPERATOR_TOKEN = 'e2e-operator-token'

/** Device credentials the sim's demo seed creates. */
export const DEMO_DEVICES = {
  /** A device of the operator's own space: connects as the operator in device mode. */
  operator: 'dev_demo_ops',
  /** A device of user space `u-shop-a` (a non-operator). */
  shopA: 'dev_demo_a1',
  /** A device of user space `u-shop-b` (a non-operator). */
  shopB: 'dev_demo_b1',
} as const

export interface OpenPanelOptions {
  /** Operator token (mode `admin`). */
  token?: string
  /** Device credential (mode `device`). */
  deviceToken?: string
  /** Server address written into the record; the test sim by default. */
  baseUrl?: string
  /** Path to open; `/` by default. */
  path?: string
  theme?: 'light' | 'dark'
  viewport?: { width: number; height: number }
  /** Install the recording host bridge, so the title bar and close guard are active. */
  host?: boolean
  /** Stand-ins for engine features, run in the page before the interface's scripts. */
  initScript?: () => void
  /** Shrinks every request bound of the panel by this factor (below 1), so a test sees bounds end soon. */
  requestBoundScale?: number
  /** Installs Playwright's clock before the page loads (it runs on until the test moves it). */
  fakeClock?: boolean
}

export interface BrowserEnv {
  readonly sim: RunningSim
  readonly web: StaticServer
  readonly browser: Browser
  openPanel(options?: OpenPanelOptions): Promise<Page>
  simEvent(type: string, payload?: unknown, scope?: { userId?: string }): void
  simControl(method: 'GET' | 'POST' | 'PUT' | 'DELETE', path: string, body?: unknown): Promise<Response>
  /** `whileDown` runs (awaited) between stopping and starting, e.g. to see the panel go offline. */
  restartSim(options?: { downMs?: number; whileDown?: () => unknown }): Promise<void>
}

export function useBrowserEnv(simOptions: SimOptions = {}): BrowserEnv {
  let sim: RunningSim
  let web: StaticServer
  let browser: Browser
  const contexts: BrowserContext[] = []
  const vueWarnings: string[] = []
  const options = { token: E2E_OPERATOR_TOKEN, ...simOptions }

  beforeAll(async () => {
    ;[sim, web, browser] = await Promise.all([startTrackedSim(options), serveBuild(E2E_INTERFACE_DIR), launchBrowser()])
  })
  afterEach(async () => {
    await Promise.all(contexts.splice(0).map((context) => context.close()))
    if (vueWarnings.length) throw new Error(`Vue warned in the page:\n${vueWarnings.splice(0).join('\n---\n')}`)
  })
  afterAll(async () => {
    if (sim) for (const socket of socketsOf(sim)) socket.destroy()
    await Promise.all([browser?.close(), web?.close(), sim?.close()])
  })

  return {
    get sim() {
      return sim
    },
    get web() {
      return web
    },
    get browser() {
      return browser
    },
    async openPanel(panel: OpenPanelOptions = {}) {
      const context = await browser.newContext({ viewport: panel.viewport ?? { width: 1280, height: 820 }, locale: 'zh-CN' })
      contexts.push(context)
      context.on('console', (message) => {
        if (message.text().startsWith('[Vue warn]')) vueWarnings.push(message.text())
      })
      if (panel.host) await context.addInitScript({ path: RECORDING_HOST_SCRIPT })
      if (panel.initScript) await context.addInitScript(panel.initScript)
      if (panel.requestBoundScale !== undefined) {
        await context.addInitScript((scale) => {
          ;(window as unknown as { kovraRequestBoundScale: number }).kovraRequestBoundScale = scale
        }, panel.requestBoundScale)
      }
      if (panel.fakeClock) await context.clock.install()
      await context.addInitScript(seedPage, { record: connectionRecord(panel, sim.url), theme: panel.theme ?? null })
      const page = await context.newPage()
      await page.goto(web.url + (panel.path ?? '/'))
      return page
    },
    simEvent(type, payload, scope) {
      sim.state.broadcast(type, payload, scope)
    },
    simControl(method, path, body) {
      return fetch(sim.url + path, {
        method,
        headers: body === undefined ? {} : { 'content-type': 'application/json' },
        body: body === undefined ? undefined : JSON.stringify(body),
      })
    },
    async restartSim({ downMs = 500, whileDown } = {}) {
      const port = sim.port
      // Like a killed server: every socket goes, upgraded or held ones included, which would
      // otherwise hold the old server up.
      for (const socket of socketsOf(sim)) socket.destroy()
      await sim.close()
      await Promise.all([new Promise((resolve) => setTimeout(resolve, downMs)), whileDown?.()])
      sim = await startOnPort(options, port)
    },
  }
}

const simSockets = new WeakMap<RunningSim, Set<Socket>>()

/** Every socket the sim's server has accepted and not yet closed, tracked from its start. */
function socketsOf(sim: RunningSim): Set<Socket> {
  let sockets = simSockets.get(sim)
  if (!sockets) {
    const tracked = new Set<Socket>()
    sim.app.server.on('connection', (socket: Socket) => {
      tracked.add(socket)
      socket.on('close', () => tracked.delete(socket))
    })
    simSockets.set(sim, tracked)
    sockets = tracked
  }
  return sockets
}

async function startTrackedSim(options: SimOptions): Promise<RunningSim> {
  const sim = await startTestSim(options)
  socketsOf(sim)
  return sim
}

/** The port was just released; the system may take a moment before it can be bound again. */
async function startOnPort(options: SimOptions, port: number): Promise<RunningSim> {
  for (let attempt = 1; ; attempt += 1) {
    try {
      return await startTrackedSim({ ...options, port })
    } catch (error) {
      if ((error as NodeJS.ErrnoException).code !== 'EADDRINUSE' || attempt >= 20) throw error
      await new Promise((resolve) => setTimeout(resolve, 250))
    }
  }
}

function connectionRecord(panel: OpenPanelOptions, simUrl: string): string | null {
  if (!panel.token && !panel.deviceToken) return null
  return JSON.stringify({
    baseUrl: panel.baseUrl ?? simUrl,
    token: panel.token ?? '',
    deviceToken: panel.deviceToken ?? '',
    authMode: panel.deviceToken ? 'device' : 'admin',
    user: null,
    device: null,
  })
}

/** Runs in the page before its scripts; only on the first load of a context, so reloads keep state. */
function seedPage({ record, theme }: { record: string | null; theme: string | null }): void {
  if (!sessionStorage.getItem('kovra-e2e-seeded')) {
    sessionStorage.setItem('kovra-e2e-seeded', '1')
    if (record) localStorage.setItem('kovra-server-config', record)
    if (theme) localStorage.setItem('kovra-theme', theme)
  }
}

/** Window operations the recording host bridge has seen, in order. */
export function hostCalls(page: Page): Promise<string[]> {
  return page.evaluate(() => [...((window as unknown as { __kovraHostCalls: string[] }).__kovraHostCalls ?? [])])
}

export function emitHostEvent(page: Page, name: string, payload?: unknown): Promise<void> {
  return page.evaluate(
    ([event, data]) => (window as unknown as { __kovraEmitHostEvent(n: unknown, p: unknown): void }).__kovraEmitHostEvent(event, data),
    [name, payload] as const,
  )
}
