// The board's reload rhythm against a real sim: one reload at a time, a poll every 3 s
// that stops while the window is hidden and catches up when it is shown again.
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest'
import { createPinia, setActivePinia } from 'pinia'
import { defineComponent, h } from 'vue'
import { mount, type VueWrapper } from '@vue/test-utils'
import { adoptConnection } from '@/core/connection'
import { startTestSim, type RunningSim } from '@/testing/sim'
import { eventually } from '@/testing/eventually'
import { useTasksStore } from '@/stores/tasks/store'
import { POLL_INTERVAL_MS, RELOAD_TIMEOUT_MS, useBoardReload } from './useBoardReload'
import { simControl } from '@/testing/simControl'

let sim: RunningSim
let board: VueWrapper | null = null
let reload: ReturnType<typeof useBoardReload>['reload']

beforeAll(async () => {
  sim = await startTestSim()
})
afterAll(() => sim.close())

/** Every reload asks for the dashboard once; the sim counts those requests. */
async function dashboardRequests(): Promise<number> {
  const answer = (await (await fetch(`${sim.url}/__sim/dashboard/requests`)).json()) as { count: number }
  return answer.count
}

function setHidden(hidden: boolean): void {
  Object.defineProperty(document, 'hidden', { configurable: true, get: () => hidden })
  document.dispatchEvent(new Event('visibilitychange'))
}

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['setInterval', 'clearInterval'] })
  setActivePinia(createPinia())
  adoptConnection({ baseUrl: sim.url, token: sim.state.operatorToken, authMode: 'admin' })
  setHidden(false)
})
afterEach(() => {
  board?.unmount()
  board = null
  vi.useRealTimers()
})

const Board = defineComponent({
  setup() {
    reload = useBoardReload().reload
    return () => h('div')
  },
})

async function mountBoard(): Promise<void> {
  const before = await dashboardRequests()
  board = mount(Board)
  const tasks = useTasksStore()
  // The first reload fills the store; polling starts once it has finished.
  await eventually(() => tasks.tasks.length > 0 && !tasks.loading)
  expect(await dashboardRequests()).toBe(before + 1)
}

/** Waits until the sim has seen `count` dashboard requests in all. */
async function expectRequests(count: number): Promise<void> {
  await expect.poll(dashboardRequests).toBe(count)
}

/** Nothing more reaches the sim for a while. */
async function expectNoMoreThan(count: number): Promise<void> {
  await new Promise((resolve) => setTimeout(resolve, 300))
  expect(await dashboardRequests()).toBe(count)
}

describe('board reload', () => {
  it('runs one reload at a time however often it is asked', async () => {
    await mountBoard()
    const before = await dashboardRequests()
    await Promise.all([reload(), reload({ silent: false }), reload()])
    expect(await dashboardRequests()).toBe(before + 1)
  })

  it('polls every 3 s while the window is visible, pauses while hidden and reloads at once when shown', async () => {
    await mountBoard()
    const start = await dashboardRequests()

    vi.advanceTimersByTime(POLL_INTERVAL_MS)
    await expectRequests(start + 1)

    setHidden(true)
    vi.advanceTimersByTime(POLL_INTERVAL_MS * 3)
    await expectNoMoreThan(start + 1)

    setHidden(false)
    await expectRequests(start + 2)
    vi.advanceTimersByTime(POLL_INTERVAL_MS)
    await expectRequests(start + 3)
  })

  it('stops polling when the board is destroyed', async () => {
    await mountBoard()
    board?.unmount()
    board = null
    const before = await dashboardRequests()
    vi.advanceTimersByTime(POLL_INTERVAL_MS * 3)
    await expectNoMoreThan(before)
  })

  it('abandons a reload held up by a request the server never answers, and polls on', async () => {
    vi.useFakeTimers({ toFake: ['setInterval', 'clearInterval', 'setTimeout', 'clearTimeout'] })
    const heldRequests = async () => ((await simControl(sim, 'faults', undefined, 'GET')) as { held: number }).held
    await simControl(sim, 'faults', { kind: 'hang', path: '/tasks' })
    try {
      board = mount(Board)
      const tasks = useTasksStore()
      await expect.poll(heldRequests).toBe(1)
      expect(tasks.loading).toBe(true)

      await vi.advanceTimersByTimeAsync(RELOAD_TIMEOUT_MS)
      await eventually(() => !tasks.loading)
      const added = (await simControl(sim, 'tasks', { title: '卡住之后新增' })) as { id: number }
      await vi.advanceTimersByTimeAsync(POLL_INTERVAL_MS)
      await eventually(() => tasks.tasks.some((task) => task.id === added.id))
      expect(tasks.error).toBeNull()
    } finally {
      await simControl(sim, 'faults', undefined, 'DELETE')
    }
  })
})
