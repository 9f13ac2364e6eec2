// @vitest-environment node
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest'
import WebSocket from 'ws'
import { startSim, type RunningSim } from '../server'
import { simCall } from '../testing'

const OPERATOR = 'op-sim-faults'
const operator = { 'X-Kovra-Token': OPERATOR }
let sim: RunningSim

beforeAll(async () => {
  sim = await startSim({ port: 0, seed: 'empty', token: OPERATOR, testControls: true })
})
afterEach(() => simCall(sim, {}, 'DELETE', '/__sim/faults'))
afterAll(async () => {
  // Requests cut off mid-way leave keep-alive connections that would hold the server up.
  sim.app.server.closeAllConnections()
  await sim.close()
})

const plan = (faults: unknown) => simCall(sim, {}, 'POST', '/__sim/faults', faults)

/** What a request to `path` ends in: its status and body text, or the network failure. */
async function outcome(path: string, timeoutMs = 2000): Promise<string> {
  try {
    const response = await fetch(sim.url + path, { headers: operator, signal: AbortSignal.timeout(timeoutMs) })
    return `${response.status} ${await response.text()}`
  } catch (error) {
    return (error as Error).name === 'TimeoutError' ? 'held' : 'dropped'
  }
}

describe('fault controls', () => {
  it.each([
    [{ kind: 'status', status: 503 }, '503 {"detail":"Simulated fault"}'],
    [{ kind: 'garbage' }, '200 <html><body>502 upstream garbage</body></html>'],
    [{ kind: 'drop' }, 'dropped'],
    [{ kind: 'hang' }, 'held'],
    [{ kind: 'answer', body: { tasks: 'none' } }, '200 {"tasks":"none"}'],
  ])('injects %j once, then answers normally', async (fault, seen) => {
    expect((await plan({ ...fault, path: '/worker/status' })).status).toBe(204)
    expect(await outcome('/worker/status', 800)).toBe(seen)
    expect(await outcome('/worker/status')).toMatch(/^200 \{/)
  })

  it('keeps an `always` fault off the excepted paths until cleared, then ends held requests', async () => {
    await plan({ kind: 'hang', times: 'always', except: ['/server/info', '/auth/me'] })
    expect(await outcome('/server/info')).toMatch(/^200 /)
    expect(await outcome('/auth/me')).toMatch(/^200 /)
    const held = outcome('/tasks', 5000)
    expect(await outcome('/worker/status', 500)).toBe('held')
    expect((await simCall(sim, {}, 'GET', '/__sim/faults')).body).toMatchObject({ planned: 1, held: 2 })

    expect((await simCall(sim, {}, 'DELETE', '/__sim/faults')).body.released).toBeGreaterThanOrEqual(1)
    expect(await held).toBe('dropped')
    expect(await outcome('/tasks')).toMatch(/^200 \[/)
  })

  it('takes a counted fault as often as asked, faults in the order planned', async () => {
    await plan([
      { kind: 'status', times: 2, path: '/tasks' },
      { kind: 'garbage', path: '/tasks' },
    ])
    const seen = []
    for (let index = 0; index < 4; index += 1) seen.push((await outcome('/tasks')).slice(0, 4))
    expect(seen).toEqual(['500 ', '500 ', '200 ', '200 '])
  })

  it('drips a given answer a byte per gap, then answers normally', async () => {
    await plan({ kind: 'drip', path: '/worker/status', body: { ok: 1 }, gapMs: 20 })
    const response = await fetch(sim.url + '/worker/status', { headers: operator })
    const reader = response.body!.getReader()
    const chunks: string[] = []
    for (;;) {
      const { done, value } = await reader.read()
      if (done) break
      chunks.push(Buffer.from(value).toString())
    }
    expect(response.status).toBe(200)
    expect(chunks.join('')).toBe('{"ok":1}')
    // Byte by byte: a read never sees more than a couple of them at once.
    expect(chunks.length).toBeGreaterThanOrEqual(4)
    expect(await outcome('/worker/status')).toMatch(/^200 \{/)
  })

  it('drips blanks without end until the faults are cleared', async () => {
    await plan({ kind: 'drip', path: '/accounts', gapMs: 10 })
    const response = await fetch(sim.url + '/accounts', { headers: operator })
    const reader = response.body!.getReader()
    let received = ''
    while (received.length < 5) received += Buffer.from((await reader.read()).value!).toString()
    expect(received.trim()).toBe('')
    expect((await simCall(sim, {}, 'GET', '/__sim/faults')).body).toMatchObject({ held: 1 })
    await simCall(sim, {}, 'DELETE', '/__sim/faults')
    // Without a length the answer runs until the connection closes, which the clearing does.
    const rest = async (): Promise<string> => ((await reader.read()).done ? 'ended' : rest())
    await expect(rest()).resolves.toBe('ended')
  })

  it('holds the realtime handshake like any request', async () => {
    await plan({ kind: 'hang', path: '/ws/events' })
    const socket = new WebSocket(sim.url.replace('http', 'ws') + '/ws/events', ['kovra', `kovra-token.${OPERATOR}`])
    socket.on('error', () => {})
    const opened = await Promise.race([
      new Promise((resolve) => socket.once('open', () => resolve(true))),
      new Promise((resolve) => setTimeout(() => resolve(false), 500)),
    ])
    expect(opened).toBe(false)
    socket.terminate()
  })

  it.each([
    [{ kind: 'explode' }, 'kind must be one of status, hang, drop, garbage, answer, drip'],
    [{ kind: 'drip', gapMs: 0 }, 'gapMs must be 1-60000'],
    [{ kind: 'hang', times: 0 }, 'times must be a positive integer or "always"'],
    [{ kind: 'status', status: 200 }, 'status must be 400-599'],
    [[{ kind: 'drop' }, { kind: 'drop', except: '/x' }], 'except must list paths'],
  ])('refuses %j', async (fault, detail) => {
    expect(await plan(fault)).toEqual({ status: 422, body: { detail } })
    expect((await simCall(sim, {}, 'GET', '/__sim/faults')).body.planned).toBe(0)
  })
})
