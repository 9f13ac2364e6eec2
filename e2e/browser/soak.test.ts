// Soak: the task board stays open while the server is killed and restarted and while faults are
// injected between restarts (failed, hung and cut-off requests, answers that are not JSON, of the
// wrong shape or dripped a byte at a time, dropped realtime sockets, bad realtime events). After every restart the board
// must show exactly what GET /tasks answers, and the page must never raise an uncaught error.
//
// `make test` runs the short form; `make soak` (KOVRA_SOAK=full) the full one: 20 restarts and
// 1,000 faults.
import { describe, expect, it } from 'vitest'
import type { Page } from 'playwright-core'
import { taskQueueOf } from '../../sim/taskQueue'
import { workerOf } from '../../sim/workerState'
import { E2E_OPERATOR_TOKEN, useBrowserEnv } from './fixtures'

const FULL = process.env.KOVRA_SOAK === 'full'
const RESTARTS = FULL ? 20 : 3
const FAULTS = FULL ? 1000 : 90

const env = useBrowserEnv({ seed: 'empty' })

type Fault = { http: Record<string, unknown> } | { realtime: string } | { dropSockets: true }

const WRONG_SHAPES: unknown[] = [{ unexpected: true }, [], null, 'text', 42, [{ id: 'x' }, 7]]
const BAD_EVENTS: string[] = [
  'not json at all',
  '{"type":"task.updated"}',
  '{"type":"task.updated","payload":{"task":"x"}}',
  '{"type":"task.created","payload":{"task":{"id":"7","title":5}}}',
  '{"type":"task.deleted","payload":{"task_id":"1"}}',
  '{"type":"worker.status","payload":{"worker":[1,2]}}',
  '{"type":42,"payload":{}}',
  '{"type":"tasks.cleared","payload":null}',
  `${'['.repeat(50000)}${']'.repeat(50000)}`,
]
const OVERSIZED_EVENT = `{"type":"task.updated","payload":{"task":{"id":1,"title":"${'x'.repeat(4 * 1024 * 1024)}"}}}`

/**
 * The i-th fault of the run: mostly quick ones, a hung request now and then (each costs a reload
 * bound) and, more rarely, an answer dripped a byte every 0.5 s (it costs a reload's total bound).
 */
function faultNumber(index: number): Fault {
  if (index % 90 === 19) return { http: { kind: 'drip' } }
  if (index % 40 === 39) return { http: { kind: 'hang' } }
  if (index % 100 === 50) return { realtime: OVERSIZED_EVENT }
  switch (index % 7) {
    case 0:
      return { http: { kind: 'status', status: [500, 502, 503, 401, 404][index % 5] } }
    case 1:
      return { http: { kind: 'drop' } }
    case 2:
      return { http: { kind: 'garbage' } }
    case 3:
      return { http: { kind: 'answer', body: WRONG_SHAPES[index % WRONG_SHAPES.length] } }
    case 4:
      return index % 3 === 0 ? { dropSockets: true } : { realtime: BAD_EVENTS[index % BAD_EVENTS.length] }
    default:
      return { realtime: BAD_EVENTS[index % BAD_EVENTS.length] }
  }
}

async function faultBook(): Promise<{ planned: number; held: number }> {
  return (await (await env.simControl('GET', '/__sim/faults')).json()) as { planned: number; held: number }
}

/** Injects one fault and, for a request fault, makes the board ask until it has been taken. */
async function inject(page: Page, fault: Fault): Promise<void> {
  if ('realtime' in fault) {
    expect((await env.simControl('POST', '/__sim/realtime-message', { text: fault.realtime })).status).toBe(204)
    return
  }
  if ('dropSockets' in fault) {
    await env.simControl('POST', '/__sim/drop-websockets')
    return
  }
  expect((await env.simControl('POST', '/__sim/faults', fault.http)).status).toBe(204)
  const refresh = page.getByRole('button', { name: '刷新' })
  await expect
    .poll(
      async () => {
        if (await refresh.isEnabled({ timeout: 1000 }).catch(() => false)) await refresh.click({ timeout: 1000 }).catch(() => undefined)
        return (await faultBook()).planned
      },
      { timeout: 30000, interval: 250 },
    )
    .toBe(0)
}

/** A fresh task list on the (new) server, different every round, so a stale board shows. */
function seedRound(round: number): void {
  workerOf(env.sim.state).pause()
  const queue = taskQueueOf(env.sim.state)
  const statuses = ['pending', 'completed', 'failed', 'cancelled', 'success'] as const
  for (let index = 0; index <= round % 4; index += 1) {
    queue.add(
      {
        type: 'publish-item',
        title: `第 ${round} 轮任务 ${index}`,
        status: statuses[(round + index) % statuses.length],
        platform: 'qn',
        account: 'qn-flagship',
        user_id: 'admin',
        user_display_name: '管理员',
      },
      false,
    )
  }
}

async function serverList(): Promise<string[]> {
  const response = await fetch(`${env.sim.url}/tasks`, { headers: { 'X-Kovra-Token': E2E_OPERATOR_TOKEN } })
  const tasks = (await response.json()) as Array<{ id: number; title: string }>
  return tasks.map((task) => `${task.id} ${task.title}`).sort()
}

async function boardList(page: Page): Promise<string[]> {
  return page
    .locator('[data-row-id]')
    .evaluateAll((rows) =>
      rows.map((row) => `${row.getAttribute('data-row-id')} ${row.querySelector('[data-task-title]')?.textContent?.trim() ?? ''}`).sort(),
    )
}

describe('soak', () => {
  it(
    `keeps the board in sync through ${RESTARTS} restarts and ${FAULTS} faults`,
    async () => {
      const pageErrors: string[] = []
      seedRound(0)
      const page = await env.openPanel({ token: E2E_OPERATOR_TOKEN, path: '/tasks' })
      page.on('pageerror', (error) => pageErrors.push(error.message))
      page.on('crash', () => pageErrors.push('renderer crashed'))
      await expect.poll(() => boardList(page), { timeout: 20000 }).toEqual(await serverList())

      const perRound = Math.ceil(FAULTS / RESTARTS)
      const resyncMs: number[] = []
      let injected = 0
      for (let round = 1; round <= RESTARTS; round += 1) {
        for (let index = 0; index < perRound && injected < FAULTS; index += 1, injected += 1) {
          await inject(page, faultNumber(injected))
        }
        // Held requests end with the server that held them.
        await env.restartSim({ downMs: 300 })
        seedRound(round)
        const back = Date.now()
        const expected = await serverList()
        await expect.poll(() => boardList(page), { timeout: 20000, interval: 200 }).toEqual(expected)
        resyncMs.push(Date.now() - back)
      }
      expect(injected).toBe(FAULTS)
      expect(pageErrors).toEqual([])
      console.log(
        `soak: ${RESTARTS} restarts, ${FAULTS} faults; board back in sync after ${Math.min(...resyncMs)}-${Math.max(...resyncMs)} ms`,
      )
    },
    FULL ? 3_600_000 : 300_000,
  )
})
