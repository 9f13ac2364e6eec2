// The flow against a real sim: publishing defaults per account, stale answers, reset and the
// form snapshot of a submission.
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest'
import { defineComponent, h, nextTick, watch } from 'vue'
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils'
import { createPinia, setActivePinia, type Pinia } from 'pinia'
import { createMemoryHistory, createRouter } from 'vue-router'
import { useBackendStore } from '@/core/backend'
import { useTasksStore } from '@/stores/tasks/store'
import { startTestSim, type RunningSim } from '@/testing/sim'
import { simControl } from '@/testing/simControl'
import { eventually } from '@/testing/eventually'
import { installNodeWebSocket } from '@/testing/webSocket'
import { taskQueueOf } from '../../sim/taskQueue'
import type { TaskKind } from '@/publish-form/taskForm'
import { useNewTaskFlow, type NewTaskFlowState } from './useNewTaskFlow'

let sim: RunningSim
let uninstallWebSocket: () => void
let pinia: Pinia
let wrapper: VueWrapper | null = null

beforeAll(async () => {
  sim = await startTestSim({ speed: 1 })
  uninstallWebSocket = installNodeWebSocket()
})
afterAll(async () => {
  uninstallWebSocket()
  await sim.close()
})
beforeEach(() => {
  pinia = createPinia()
  setActivePinia(pinia)
})
afterEach(async () => {
  wrapper?.unmount()
  wrapper = null
  useBackendStore().closeRealtime()
  vi.restoreAllMocks()
  await simControl(sim, 'feature-gates/u-shop-a', null, 'PUT')
})

async function openFlow(
  kind: TaskKind,
  credential: { token?: string; deviceToken?: string } = { token: sim.state.operatorToken },
): Promise<NewTaskFlowState> {
  const backend = useBackendStore()
  await backend.connect({
    config: { baseUrl: sim.url, ...credential, authMode: credential.deviceToken ? 'device' : 'admin' },
    persist: false,
  })
  const router = createRouter({ history: createMemoryHistory(), routes: [{ path: '/:any(.*)*', component: { render: () => null } }] })
  let flow!: NewTaskFlowState
  const Harness = defineComponent({
    setup() {
      flow = useNewTaskFlow(kind)
      return () => h('div')
    },
  })
  wrapper = mount(Harness, { global: { plugins: [pinia, router] } })
  await flow.open()
  await flushPromises()
  return flow
}

function accountOf(flow: NewTaskFlowState, id: string) {
  const account = flow.accounts.accounts.value.find((entry) => entry.id === id)
  if (!account) throw new Error(`no account ${id}`)
  return account
}

/** Holds back answers whose address contains `marker` until `release` is called. */
function holdRequests(marker: string): { release: () => void } {
  const realFetch = globalThis.fetch
  let release = () => {}
  const released = new Promise<void>((resolve) => (release = resolve))
  vi.spyOn(globalThis, 'fetch').mockImplementation(async (...args) => {
    const answer = await realFetch(...args)
    if (String(args[0]).includes(marker)) await released
    return answer
  })
  return { release }
}

describe('new task flow', () => {
  it('writes the defaults of a single account: stored ones, else resolved from the configuration', async () => {
    const flow = await openFlow('publish-item')
    flow.accounts.toggleAccount(accountOf(flow, 'pdd-outlet'))
    await eventually(() => flow.accounts.appliedKey.value === 'pdd:pdd-outlet')
    expect(flow.form.sizes).toEqual(['均码'])
    // The account's premium SKU setting gives a second card.
    expect(flow.sku.slots.value.map((slot) => slot.label)).toEqual(['SKU 1', 'SKU 2 优质版'])

    flow.accounts.toggleAccount(accountOf(flow, 'pdd-outlet'))
    expect(flow.form.sizes).toEqual([])
    flow.accounts.toggleAccount(accountOf(flow, 'qn-flagship'))
    await eventually(() => flow.accounts.appliedKey.value === 'qn:qn-flagship')
    expect(flow.form.sizes).toEqual(['S', 'M', 'L', 'XL'])
  })

  it('drops a slow defaults answer for an account that a newer choice replaced', async () => {
    const flow = await openFlow('publish-item')
    const held = holdRequests('account_id=qn-flagship')
    flow.accounts.toggleAccount(accountOf(flow, 'qn-flagship'))
    flow.accounts.toggleAccount(accountOf(flow, 'qn-flagship'))
    flow.accounts.toggleAccount(accountOf(flow, 'pdd-outlet'))
    await eventually(() => flow.accounts.appliedKey.value === 'pdd:pdd-outlet')
    held.release()
    await new Promise((resolve) => setTimeout(resolve, 200))
    await flushPromises()
    expect(flow.accounts.appliedKey.value).toBe('pdd:pdd-outlet')
    expect(flow.form.sizes).toEqual(['均码'])
  })

  it('reset puts back the first offered platform when "all" is not offered', async () => {
    await simControl(
      sim,
      'feature-gates/u-shop-a',
      {
        ai_generation_enabled: true,
        material_processing_enabled: true,
        short_video_enabled: true,
        platforms: { qn: false, pdd: true, dy: false },
      },
      'PUT',
    )
    const flow = await openFlow('publish-item', { deviceToken: 'dev_demo_a1' })
    expect(flow.platforms.value).toEqual(['pdd'])
    expect(flow.form.platform).toBe('pdd')
    flow.step.value = 2
    flow.reset()
    expect(flow.form.platform).toBe('pdd')
  })

  it('builds every task from the form as it was when submitted', async () => {
    taskQueueOf(sim.state).clear()
    const flow = await openFlow('publish-item')
    const png = new Uint8Array([137, 80, 78, 71])
    flow.local.append([
      { file: new File([png], 'a1.png', { type: 'image/png' }), folderName: 'A' },
      { file: new File([png], 'b1.png', { type: 'image/png' }), folderName: 'B' },
    ])
    flow.accounts.toggleAccount(accountOf(flow, 'qn-flagship'))
    Object.assign(flow.form, { title: '提交时的标题', ai_generate_title: false, sizes: ['均码'] })
    await nextTick()
    const tasks = useTasksStore()
    // Edit the form while the first task is being created.
    const stop = watch(
      () => tasks.submitting,
      (submitting) => {
        if (submitting) flow.form.title = '提交后改的标题'
      },
    )
    flow.step.value = 2
    await flow.submission.submit()
    stop()
    expect(flow.submission.dialog.value.open).toBe(false)
    const created = [...taskQueueOf(sim.state).all()]
    expect(created.map((task) => task.title)).toEqual(['提交时的标题', '提交时的标题'])
    // A successful submission resets the flow.
    expect(flow.step.value).toBe(1)
    expect(flow.local.entries.value).toEqual([])
  })
})
