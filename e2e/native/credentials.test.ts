// Where the panel keeps a server connection inside the desktop host: the record in local storage,
// its credentials only in the Secret Service of the user's session.
import { spawn } from 'node:child_process'
import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import { startDesktop, type Desktop } from './desktop'
import { connectThroughForm, origin, startPanel, startSim, storeExpression, type Panel } from './panel'
import type { RunningSim } from '../../interface/testing/sim'

const KEY = 'kovra-server-config'
const backend = storeExpression('backend')

/** The keyring's entry, read by another program on the same session bus. */
function keyringEntry(desktop: Desktop): Promise<string> {
  return new Promise((resolve, reject) => {
    const lookup = spawn('secret-tool', ['lookup', 'key', KEY], { env: desktop.env, stdio: ['ignore', 'pipe', 'pipe'] })
    let out = ''
    let err = ''
    lookup.stdout.on('data', (chunk: Buffer) => (out += chunk.toString()))
    lookup.stderr.on('data', (chunk: Buffer) => (err += chunk.toString()))
    lookup.once('error', reject)
    // secret-tool exits 1 with no output when nothing is stored.
    lookup.once('exit', (code) => (code === 0 || (code === 1 && !err) ? resolve(out) : reject(new Error(`secret-tool: ${code} ${err}`))))
  })
}

function storedRecord(panel: Panel): Promise<string | null> {
  return panel.session.execute<string | null>(`return localStorage.getItem(arguments[0])`, [KEY])
}

describe('a saved server connection in the desktop host', () => {
  let desktop: Desktop
  let sim: RunningSim
  let panel: Panel | undefined

  beforeAll(async () => {
    desktop = await startDesktop({ secretService: true })
    sim = await startSim()
  })
  afterAll(async () => {
    await panel?.close()
    await sim?.close()
    desktop?.stop()
  })

  it('keeps the device credential of a form login in the Secret Service and out of local storage', async () => {
    panel = await startPanel(desktop.env)
    const device = sim.state.addDevice({ id: 'form-device', name: '表单设备', user_id: 'admin' })
    await connectThroughForm(panel.session, sim.url, device.token, 'device')

    const raw = await storedRecord(panel)
    expect(raw).not.toBeNull()
    expect(raw).not.toContain(device.token)
    expect(JSON.parse(raw!)).toMatchObject({ baseUrl: sim.url, authMode: 'device', token: '', deviceToken: '' })

    const expected = { token: '', deviceToken: device.token }
    const inPage = await panel.session.run<string | null>(`return window.kovraHost.secrets.get(arguments[0])`, [KEY])
    expect(JSON.parse(inPage ?? 'null')).toEqual(expected)
    expect(JSON.parse(await keyringEntry(desktop))).toEqual(expected)
  })

  it('keeps only the address of an operator login, and leaves the stored device credential as it was', async () => {
    const before = await keyringEntry(desktop)
    await panel!.session.execute(`localStorage.removeItem(arguments[0])`, [KEY])
    await panel!.session.navigate(`${origin}/`)
    const token = sim.state.operatorToken
    await connectThroughForm(panel!.session, sim.url, token)

    const raw = await storedRecord(panel!)
    expect(raw).not.toContain(token)
    expect(JSON.parse(raw!)).toEqual({ operatorBaseUrl: sim.url })
    expect(await keyringEntry(desktop)).toBe(before)
  })

  it('moves a credential left in an older record into the Secret Service and reconnects from there after a restart', async () => {
    const device = sim.state.addDevice({ id: 'native-device', name: '测试设备', user_id: 'admin' })
    // An older record that still carries its credential in the JSON.
    await panel!.session.execute(
      `localStorage.setItem(arguments[0], JSON.stringify({ baseUrl: arguments[1], authMode: 'device', token: '', deviceToken: arguments[2], user: null, device: null }))`,
      [KEY, sim.url, device.token],
    )
    await panel!.session.run(`await window.kovraHost.secrets.remove(arguments[0])`, [KEY])
    await panel!.session.navigate(`${origin}/`)
    await panel!.session.until('the device connection', `${backend}?.isReady && ${backend}.currentDevice?.id === 'native-device'`, 30000)

    const moved = JSON.parse((await storedRecord(panel!))!)
    expect(moved).toMatchObject({ baseUrl: sim.url, authMode: 'device', token: '', deviceToken: '', device: { id: 'native-device' } })
    expect(JSON.parse(await keyringEntry(desktop))).toEqual({ token: '', deviceToken: device.token })

    // A new run of the program finds the credential only in the Secret Service, and still connects.
    await panel!.close()
    panel = await startPanel(desktop.env)
    await panel.session.until('the reconnection', `${backend}.startupStatus === 'ready' && ${backend}.isReady`, 30000)
    expect(await panel.session.execute(`return ${backend}.currentDevice?.id`)).toBe('native-device')
    expect(await panel.session.execute(`return ${backend}.deviceToken`)).toBe(device.token)
    expect(await storedRecord(panel)).not.toContain(device.token)
  }, 120000)
})
