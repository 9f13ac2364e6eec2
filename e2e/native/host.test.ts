// The desktop host as the user gets it: the real binary in a real window, through WebDriver.
import { spawn } from 'node:child_process'
import { connect } from 'node:net'
import { existsSync, readdirSync } from 'node:fs'
import { fileURLToPath } from 'node:url'
import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import { startDesktop, type Desktop } from './desktop'
import { Driver, freePort, type Session } from './webdriver'

const binary = fileURLToPath(new URL('../../build/kovra', import.meta.url))
const origin = 'kovra://localhost'

// Mounting replaces the page shell's boot screen inside #app.
const mounted = `(() => { const app = document.getElementById('app'); return !!app?.firstElementChild && !app.querySelector(':scope > .kovra-boot') })()`

async function startPanel(desktop: Desktop): Promise<{ driver: Driver; session: Session }> {
  const driver = await Driver.start(desktop.env)
  try {
    const session = await driver.newSession(binary, ['--automation'])
    await session.until('the interface', mounted)
    return { driver, session }
  } catch (error) {
    driver.stop()
    throw error
  }
}

beforeAll(() => {
  if (!existsSync(binary)) throw new Error(`${binary} is missing: run make build first`)
})

describe('the panel window', () => {
  let desktop: Desktop
  let driver: Driver
  let session: Session

  beforeAll(async () => {
    desktop = await startDesktop({ secretService: true })
    ;({ driver, session } = await startPanel(desktop))
  })
  afterAll(async () => {
    await session?.end().catch(() => {})
    driver?.stop()
    desktop?.stop()
  })

  it('is shown only when the interface asks, after its first frame', async () => {
    await session.until('the window to be shown', `window.kovraHost.window.isVisible()`)
    const timing = await session.execute<{ paint: number | null; shown: number | null }>(`
      const paint = performance.getEntriesByName('first-contentful-paint')[0] ?? performance.getEntriesByType('paint')[0]
      const shown = performance.getEntriesByName('kovra-window-show')[0]
      return { paint: paint ? paint.startTime : null, shown: shown ? shown.startTime : null }`)
    expect(timing.paint).not.toBeNull()
    expect(timing.shown).not.toBeNull()
    expect(timing.shown!).toBeGreaterThan(timing.paint!)
  })

  it('is titled KOVRA', async () => {
    expect(await session.title()).toBe('KOVRA')
    expect(await session.run(`return window.kovraHost.window.title()`)).toBe('KOVRA')
  })

  it('applies the nonce-carrying boot style and refuses inline scripts and styles without it', async () => {
    const seen = await session.execute<Record<string, unknown>>(`
      const boot = [...document.querySelectorAll('style')].find((s) => s.textContent.includes('kovra-boot'))
      const probe = document.createElement('div')
      probe.id = 'kovra-probe'
      document.body.append(probe)
      const style = document.createElement('style')
      style.textContent = '#kovra-probe { width: 123px }'
      document.head.append(style)
      const script = document.createElement('script')
      script.textContent = 'window.kovraInlineRan = true'
      document.head.append(script)
      const answer = {
        bootRules: boot && boot.sheet ? boot.sheet.cssRules.length : 0,
        background: getComputedStyle(document.documentElement).backgroundColor,
        inlineScriptRan: window.kovraInlineRan === true,
        unsignedStyleWidth: getComputedStyle(probe).width,
      }
      probe.remove(); style.remove(); script.remove()
      return answer`)
    expect(seen.bootRules).toBeGreaterThan(0)
    expect(seen.background).toBe('rgb(0, 0, 0)')
    expect(seen.inlineScriptRan).toBe(false)
    expect(seen.unsignedStyleWidth).not.toBe('123px')
  })

  it('loads the interface when a page route is opened directly', async () => {
    await session.navigate(`${origin}/tasks`)
    await session.until('the interface on /tasks', mounted)
    expect(await session.url()).toBe(`${origin}/tasks`)
    expect(await session.execute(`return typeof window.kovraHost.invoke`)).toBe('function')
  })

  it('refuses commands and operations outside the permission set', async () => {
    await expect(session.run(`return window.kovraHost.invoke('no_such_command')`)).rejects.toThrow(
      '命令 no_such_command 不在权限集 kovra-panel 中，已拒绝',
    )
    // The handler itself is open to every frame; a message without the panel script's key is not read.
    await expect(
      session.run(
        `return window.webkit.messageHandlers.kovra.postMessage(JSON.stringify({ op: 'invoke', command: 'get_default_download_dir' }))`,
      ),
    ).rejects.toThrow('桥接消息不是来自面板页面，已拒绝')
    expect(await session.run(`return window.kovraHost.invoke('get_default_download_dir')`)).toMatch(/\/Downloads$/)
  })

  // The close request itself is the interface's to answer (its close guard): e2e/native/titlebar.test.ts.
  it('delivers events the page emits to its own listeners', async () => {
    const seen = await session.run(`
      const host = window.kovraHost
      const events = []
      const id = await host.event.listen('kovra-ping', (payload) => events.push(payload))
      await host.event.emit('kovra-ping', { n: 1 })
      await host.event.emitTo('elsewhere', 'kovra-ping', { n: 2 })
      await host.event.emitTo('main', 'kovra-ping', { n: 3 })
      await new Promise((r) => setTimeout(r, 300))
      await host.event.unlisten(id)
      await host.event.emit('kovra-ping', { n: 4 })
      await new Promise((r) => setTimeout(r, 300))
      return events`)
    expect(seen).toEqual([{ n: 1 }, { n: 3 }])
  })

  it('cannot be made smaller than 980 x 680, and tells the page it was resized', async () => {
    await session.run(`
      window.kovraResizes = []
      await window.kovraHost.event.listen('window-resized', (payload) => window.kovraResizes.push(payload))`)
    const rect = await session.setWindowRect({ width: 600, height: 400 })
    expect(rect.width).toBeGreaterThanOrEqual(980)
    expect(rect.height).toBeGreaterThanOrEqual(680)
    const read = await session.windowRect()
    expect([read.width, read.height]).toEqual([rect.width, rect.height])
    await session.setWindowRect({ width: 1100, height: 760 })
    const resized = await session.until<unknown[]>('a resize event', `window.kovraResizes.length > 0 && window.kovraResizes`)
    expect(resized[0]).toEqual({ maximized: false })
  })

  it('keeps secrets in the Secret Service', async () => {
    const result = await session.run(`
      const secrets = window.kovraHost.secrets
      await secrets.set('token', 'séc-1')
      const stored = await secrets.get('token')
      await secrets.remove('token')
      return { stored, removed: await secrets.get('token') }`)
    expect(result).toEqual({ stored: 'séc-1', removed: null })
  })
})

// A GPU the system can render with shows up as a DRM render node; this machine may have none.
const machineHasGpu = existsSync('/dev/dri') && readdirSync('/dev/dri').some((name) => name.startsWith('renderD'))
const paintingOf = (session: Session) =>
  session.execute<{ rendering: string; light: boolean }>(
    `return { rendering: window.__kovraRendering, light: document.documentElement.classList.contains('kv-lite') }`,
  )

describe('painting', () => {
  let desktop: Desktop
  beforeAll(async () => {
    desktop = await startDesktop({ secretService: false })
  })
  afterAll(() => desktop?.stop())

  it.each([
    ['as the machine offers', undefined, !machineHasGpu],
    ['with a GPU', 'gpu', false],
    ['without a GPU', 'software', true],
  ] as const)('paints %s: without layers and with the light style only where there is no GPU', async (_name, forced, software) => {
    const { driver, session } = await startPanel({ ...desktop, env: { ...desktop.env, KOVRA_RENDERING: forced } })
    try {
      expect(await paintingOf(session)).toEqual({ rendering: software ? 'software' : 'gpu', light: software })
    } finally {
      await session.end().catch(() => {})
      driver.stop()
    }
  })
})

describe('between runs', () => {
  it('keeps local storage, and answers secrets with a clear refusal when no Secret Service runs', async () => {
    const desktop = await startDesktop({ secretService: false })
    try {
      for (const run of [1, 2]) {
        const { driver, session } = await startPanel(desktop)
        try {
          if (run === 1) {
            await session.execute(`localStorage.setItem('kovra-native-test', 'kept')`)
            await expect(session.run(`return window.kovraHost.secrets.get('token')`)).rejects.toThrow(/^系统安全存储不可用：/)
          } else {
            expect(await session.execute(`return localStorage.getItem('kovra-native-test')`)).toBe('kept')
          }
        } finally {
          await session.end().catch(() => {})
          driver.stop()
        }
      }
    } finally {
      desktop.stop()
    }
  })
})

describe('a session without a default keyring', () => {
  it('refuses to store a secret in words instead of raising the desktop prompt for a new keyring', async () => {
    const desktop = await startDesktop({ secretService: 'no-keyring' })
    const { driver, session } = await startPanel(desktop)
    try {
      await expect(session.run(`return window.kovraHost.secrets.set('token', 'value')`)).rejects.toThrow(
        '系统安全存储不可用：没有默认的钥匙环',
      )
      expect(await session.run(`return window.kovraHost.secrets.get('token')`)).toBeNull()
    } finally {
      await session.end().catch(() => {})
      driver.stop()
      desktop.stop()
    }
  })
})

describe('without --automation', () => {
  it('opens no inspector port even when the environment asks for one', async () => {
    const desktop = await startDesktop({ secretService: false })
    const port = await freePort()
    const panel = spawn(binary, [], {
      env: { ...desktop.env, WEBKIT_INSPECTOR_SERVER: `127.0.0.1:${port}` },
      stdio: 'ignore',
    })
    try {
      await new Promise((r) => setTimeout(r, 3000))
      expect(panel.exitCode).toBeNull()
      const listening = await new Promise<boolean>((resolve) => {
        const socket = connect(port, '127.0.0.1')
        socket.once('connect', () => (socket.destroy(), resolve(true)))
        socket.once('error', () => resolve(false))
      })
      expect(listening).toBe(false)
    } finally {
      panel.kill('SIGTERM')
      desktop.stop()
    }
  })
})
