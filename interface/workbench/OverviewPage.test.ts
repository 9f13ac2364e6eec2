// The workbench page against a real sim: placeholders, failed loads, scope repair, user spaces.
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest'
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils'
import { createPinia, setActivePinia, type Pinia } from 'pinia'
import { useBackendStore } from '@/core/backend'
import { useTasksStore } from '@/stores/tasks/store'
import { startTestSim, type RunningSim } from '@/testing/sim'
import { simControl } from '@/testing/simControl'
import { eventually } from '@/testing/eventually'
import { installNodeWebSocket } from '@/testing/webSocket'
import { PAGE_SLOT_IDS } from '@/ui/pageSlots'
import OverviewPage from './OverviewPage.vue'

const OPERATOR_DEVICE = 'dev_demo_ops'
const SHOP_A_DEVICE = 'dev_demo_a1'

let sim: RunningSim
let uninstallWebSocket: () => void
let pinia: Pinia
let wrapper: VueWrapper | null = null

beforeAll(async () => {
  sim = await startTestSim({ speed: 200 })
  uninstallWebSocket = installNodeWebSocket()
})
afterAll(async () => {
  uninstallWebSocket()
  await sim.close()
})
beforeEach(() => {
  pinia = createPinia()
  setActivePinia(pinia)
  document.body.innerHTML = Object.values(PAGE_SLOT_IDS)
    .map((id) => `<div id="${id}"></div>`)
    .join('')
})
afterEach(async () => {
  wrapper?.unmount()
  wrapper = null
  useBackendStore().closeRealtime()
  await simControl(sim, 'feature-gates/u-shop-a', null, 'PUT')
})

async function connectAs(deviceToken: string) {
  const backend = useBackendStore()
  await backend.connect({ config: { baseUrl: sim.url, deviceToken, authMode: 'device' }, persist: false })
  return backend
}

async function mountPage(): Promise<VueWrapper> {
  wrapper = mount(OverviewPage, { global: { plugins: [pinia] }, attachTo: document.body })
  await flushPromises()
  return wrapper
}

const text = (selector: string) => document.body.querySelector(selector)?.textContent?.trim() ?? ''
const publishedTotal = () => Number(text('[data-published-total]'))
const strip = () => [...document.querySelectorAll('#app-page-top nav button')].map((button) => button.getAttribute('aria-label'))

describe('OverviewPage', () => {
  it('shows six placeholders on the first load and keeps the figures during a reload', async () => {
    await connectAs(OPERATOR_DEVICE)
    await mountPage()
    const tasks = useTasksStore()
    // The first load may still run: with no dashboard yet the page shows placeholders.
    if (tasks.loading && !tasks.dashboard) expect(document.querySelectorAll('[data-skeletons] > *')).toHaveLength(6)
    await eventually(() => !tasks.loading && tasks.dashboard !== null)
    const total = publishedTotal()
    expect(total).toBeGreaterThan(0)

    const reload = tasks.refresh()
    await flushPromises()
    expect(document.querySelector('[data-skeletons]')).toBeNull()
    expect(publishedTotal()).toBe(total)
    await reload
  })

  it('reports only the feature-switch failure when both loads fail, and keeps the last figures', async () => {
    await connectAs(OPERATOR_DEVICE)
    await mountPage()
    const tasks = useTasksStore()
    await eventually(() => !tasks.loading && tasks.dashboard !== null)
    const total = publishedTotal()

    await simControl(sim, 'fail-next', { status: 500, path: '/config/customer-feature-gates', body: { detail: '开关服务不可用' } })
    await simControl(sim, 'fail-next', { status: 500, path: '/dashboard', body: { detail: '统计服务不可用' } })
    ;(document.querySelector('#app-footer-actions button[title="刷新"]') as HTMLElement).click()
    await eventually(() => document.body.querySelector('[role="dialog"]') !== null)
    expect(text('[role="dialog"] [role="alert"]')).toBe('功能开关加载失败：开关服务不可用')
    expect(publishedTotal()).toBe(total)

    ;(document.body.querySelector('[role="dialog"] footer button') as HTMLElement).click()
    await flushPromises()
    await eventually(() => document.body.querySelector('[role="dialog"]') === null, 2000)
  })

  it('falls back to all platforms when the chosen one is switched off, and drops its rows from the totals', async () => {
    const backend = await connectAs(SHOP_A_DEVICE)
    await mountPage()
    const tasks = useTasksStore()
    await eventually(() => !tasks.loading && tasks.dashboard !== null)
    const rows = tasks.dashboard!.today.rows
    const withoutDy = rows.filter((row) => row.platform !== 'dy').reduce((sum, row) => sum + row.published_count, 0)
    expect(rows.some((row) => row.platform === 'dy')).toBe(true)

    ;(document.querySelector('#app-page-top nav button[aria-label="抖店"]') as HTMLElement).click()
    await flushPromises()
    expect(strip()).toEqual(['全部平台', '淘宝', '抖店', '拼多多'])

    await simControl(
      sim,
      'feature-gates/u-shop-a',
      {
        ai_generation_enabled: true,
        material_processing_enabled: true,
        short_video_enabled: true,
        platforms: { qn: true, pdd: true, dy: false },
      },
      'PUT',
    )
    await backend.loadCustomerFeatureGates()
    await flushPromises()
    expect(strip()).toEqual(['全部平台', '淘宝', '拼多多'])
    expect(document.querySelector('#app-page-top nav button[aria-pressed="true"]')?.getAttribute('aria-label')).toBe('全部平台')
    expect(publishedTotal()).toBe(withoutDy)
  })

  it.each([
    ['the operator sees', OPERATOR_DEVICE, true],
    ['another user never sees', SHOP_A_DEVICE, false],
  ])('%s the user-space line', async (_who, device, shown) => {
    await connectAs(device)
    await mountPage()
    await eventually(() => document.querySelectorAll('[data-account-card]').length > 0)
    expect(document.body.textContent?.includes('用户空间：')).toBe(shown)
  })
})
