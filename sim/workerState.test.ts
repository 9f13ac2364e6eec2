// @vitest-environment node
import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import { startSim, type RunningSim } from './server'
import { workerOf, type WorkerStatus } from './workerState'
import type { RealtimeEvent } from './state'

const OPERATOR = 'op-sim-worker'
let sim: RunningSim

beforeAll(async () => {
  sim = await startSim({ port: 0, seed: 'empty', token: OPERATOR, testControls: true })
  sim.state.addUser({ id: 'u1', name: 'A', role: 'user' })
  sim.state.addDevice({ id: 'd1', name: 'A1', user_id: 'u1', token: 'dev-u1' })
})
afterAll(() => sim.close())

const call = (path: string, headers: Record<string, string>, method = 'POST', body?: unknown) =>
  fetch(`${sim.url}${path}`, {
    method,
    headers: body === undefined ? headers : { ...headers, 'Content-Type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  })
const operator = { 'X-Kovra-Token': OPERATOR }

describe('worker state', () => {
  it('announces every change to subscribers and on the realtime channel', () => {
    const worker = workerOf(sim.state)
    const seen: WorkerStatus[] = []
    const events: RealtimeEvent[] = []
    const unsubscribe = worker.subscribe((status) => seen.push(status))
    sim.state.events.on('event', (event) => events.push(event))
    worker.setCurrentTask([5, 6])
    worker.pause()
    worker.inject({ state: 'busy' })
    worker.resume()
    worker.setCurrentTask(null)
    unsubscribe()
    expect(seen.map((status) => [status.state, status.control.paused, status.runner.current_task_id])).toEqual([
      ['running', false, 5],
      ['paused', true, 5],
      ['busy', true, 5],
      ['running', false, 5],
      ['running', false, null],
    ])
    expect(events.map((event) => event.type)).toEqual(Array(5).fill('worker.status'))
    expect(worker.acceptsWork).toBe(true)
  })

  it('lets only the operator pause and resume the queue', async () => {
    const refused = await call('/queue/pause', { Authorization: 'Bearer dev-u1' })
    expect(refused.status).toBe(403)
    expect(await refused.json()).toEqual({ detail: { message: '仅管理员可执行此操作' } })
    expect(await (await call('/queue/pause', operator)).json()).toMatchObject({ state: 'paused', control: { paused: true } })
    expect(await (await call('/worker/status', { Authorization: 'Bearer dev-u1' }, 'GET')).json()).toMatchObject({ state: 'paused' })
    expect(await (await call('/queue/resume', operator)).json()).toMatchObject({ state: 'running', control: { paused: false } })
  })
})

describe('test controls', () => {
  it('fail the next matching request once, whatever its credential', async () => {
    await call('/__sim/fail-next', {}, 'POST', { status: 418, body: { detail: 'teapot' }, path: '/worker/status' })
    expect((await call('/auth/me', operator, 'GET')).status).toBe(200)
    const failed = await call('/worker/status', {}, 'GET')
    expect([failed.status, await failed.json()]).toEqual([418, { detail: 'teapot' }])
    expect((await call('/worker/status', operator, 'GET')).status).toBe(200)
  })

  it('exist only when the sim starts with them', async () => {
    const plain = await startSim({ port: 0, seed: 'empty' })
    try {
      const response = await fetch(`${plain.url}/__sim/drop-websockets`, { method: 'POST' })
      expect(response.status).toBe(404)
    } finally {
      await plain.close()
    }
  })
})
