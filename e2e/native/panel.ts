// Shared steps of the native panel tests: the real binary in a session, connected to a real sim.
import { existsSync } from 'node:fs'
import { fileURLToPath } from 'node:url'
import { startTestSim, type RunningSim } from '../../interface/testing/sim'
import type { SimOptions } from '../../sim/options'
import { Driver, type Session } from './webdriver'

export const binary = fileURLToPath(new URL('../../build/kovra', import.meta.url))
export const origin = 'kovra://localhost'

/** A page expression for one of the interface's stores, by its id. */
export function storeExpression(id: string): string {
  return `document.getElementById('app').__vue_app__.config.globalProperties.$pinia._s.get(${JSON.stringify(id)})`
}

export interface Panel {
  driver: Driver
  session: Session
  /** Ends the session (which ends kovra) and the driver. */
  close(): Promise<void>
}

/** Starts kovra (the build's, unless `program` names another) through a WebKitWebDriver that runs with `env` (the app inherits it). */
export async function startPanel(env: NodeJS.ProcessEnv, program = binary): Promise<Panel> {
  if (!existsSync(program)) throw new Error(`${program} is missing: run make build first`)
  const driver = await Driver.start(env)
  try {
    const session = await driver.newSession(program, ['--automation'])
    await session.until('the interface', `document.getElementById('app')?.__vue_app__ !== undefined`, 30000)
    return {
      driver,
      session,
      async close() {
        await session.end().catch(() => {})
        driver.stop()
      },
    }
  } catch (error) {
    driver.stop()
    throw error
  }
}

/** A sim on a free loopback port with a known operator token and test controls. */
export function startSim(options: SimOptions = {}): Promise<RunningSim> {
  return startTestSim({ token: `native-${process.pid}-${Date.now().toString(36)}`, speed: 1, ...options })
}

/** Sends a request to the sim as the operator; answers the parsed body. */
export async function simRequest<T = any>(sim: RunningSim, path: string, init: { method?: string; body?: unknown } = {}): Promise<T> {
  const response = await fetch(`${sim.url}${path}`, {
    method: init.method ?? (init.body === undefined ? 'GET' : 'POST'),
    headers: {
      'X-Kovra-Token': sim.state.operatorToken,
      ...(init.body === undefined || init.body instanceof FormData ? {} : { 'Content-Type': 'application/json' }),
    },
    body: init.body === undefined ? undefined : init.body instanceof FormData ? init.body : JSON.stringify(init.body),
  })
  const text = await response.text()
  if (!response.ok) throw new Error(`${init.method ?? 'GET'} ${path}: HTTP ${response.status} ${text}`)
  return (text ? JSON.parse(text) : null) as T
}

/**
 * Signs in as the operator through the start-up connection form, the way a user does,
 * and waits until the panel is connected.
 */
/** Connects through the start-up form: the operator's maintenance login, or a device credential. */
export async function connectThroughForm(
  session: Session,
  address: string,
  token: string,
  mode: 'admin' | 'device' = 'admin',
): Promise<void> {
  const backend = storeExpression('backend')
  await session.until(
    'the connection form',
    `${backend}.startupStatus === 'setup' && document.getElementById('kv-connect-address') !== null`,
    30000,
  )
  const [modeLabel, field] = mode === 'admin' ? ['管理员维护', 'kv-connect-token'] : ['设备连接', 'kv-connect-device']
  await session.execute(
    `[...document.querySelectorAll('button[aria-pressed]')].find((b) => b.textContent.trim() === arguments[0]).click()`,
    [modeLabel],
  )
  await session.until('the credential field', `document.getElementById(${JSON.stringify(field)}) !== null`, 5000)
  await session.execute(
    `const [address, token, field] = arguments
    for (const [id, value] of [['kv-connect-address', address], [field, token]]) {
      const input = document.getElementById(id)
      input.value = value
      input.dispatchEvent(new Event('input', { bubbles: true }))
    }`,
    [address, token, field],
  )
  await session.until(
    'the submit button to be enabled',
    `!document.querySelector('form[aria-labelledby="kv-connect-title"] button[type="submit"]').disabled`,
    30000,
  )
  await session.execute(`document.querySelector('form[aria-labelledby="kv-connect-title"] button[type="submit"]').click()`)
  await session.until('the panel to be connected', `${backend}.startupStatus === 'ready' && ${backend}.isReady`, 30000)
}

/** Clicks the visible, enabled button with this accessible name (aria-label, else its text) inside `scope`. */
export async function clickButton(session: Session, name: string, scope = 'body'): Promise<void> {
  const find = `[...document.querySelectorAll(arguments[1] + ' button')].find((b) =>
    (b.getAttribute('aria-label') ?? b.textContent.trim()) === arguments[0] && b.getClientRects().length > 0 && !b.disabled)`
  const deadline = Date.now() + 30000
  while (!(await session.execute<boolean>(`return Boolean(${find})`, [name, scope]))) {
    if (Date.now() > deadline) throw new Error(`timed out waiting for the button "${name}" in ${scope}`)
    await new Promise((resolve) => setTimeout(resolve, 50))
  }
  // Clicked after the script has answered: a click that closes the window must not take the answer with it.
  await session.execute(`const button = ${find}; setTimeout(() => button.click(), 0)`, [name, scope])
}
