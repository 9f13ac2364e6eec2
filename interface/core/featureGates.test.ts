import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest'
import { createPinia, setActivePinia } from 'pinia'
import { useBackendStore } from './backend'
import { reloadCurrentConnection } from './connection'
import { featureGatesOf } from './featureGates'
import { type RunningSim } from '../testing/sim'
import { OPERATOR_DEVICE, SHOP_A_DEVICE, startSpacesSim } from '../testing/spacesSim'
import { simControl } from '../testing/simControl'
import { installNodeWebSocket } from '../testing/webSocket'

const OPERATOR = 'op-token-gates'
const gates = (overrides: Record<string, unknown> = {}, platforms: Record<string, boolean> = {}) => ({
  ai_generation_enabled: true,
  material_processing_enabled: true,
  short_video_enabled: true,
  ...overrides,
  platforms: { qn: true, pdd: true, dy: true, ...platforms },
})

let sim: RunningSim
let restoreWebSocket: () => void
let store: ReturnType<typeof useBackendStore>

beforeAll(async () => {
  restoreWebSocket = installNodeWebSocket()
  sim = await startSpacesSim({ token: OPERATOR })
})
afterAll(async () => {
  await sim.close()
  restoreWebSocket()
})
beforeEach(() => {
  localStorage.clear()
  reloadCurrentConnection()
  setActivePinia(createPinia())
  store = useBackendStore()
})
afterEach(async () => {
  store.closeRealtime()
  await simControl(sim, 'feature-gates/u-shop-a', null, 'PUT')
})

describe('reading the switches', () => {
  it.each([
    ['an empty config turns everything on', { config: {} }, gates()],
    ['only an exact false switches off', { config: { ai_generation_enabled: 0, short_video_enabled: false, platforms: { dy: false, qn: null } } }, gates({ short_video_enabled: false }, { dy: false })],
  ])('%s', (_name, answer, expected) => {
    expect(featureGatesOf(answer)).toEqual(expected)
  })

  it.each([['no config', {}], ['a config that is not an object', { config: [] }], ['no answer', null]])('refuses an answer with %s', (_name, answer) => {
    expect(() => featureGatesOf(answer)).toThrow()
  })
})

describe('switches in the store', () => {
  it('restricts a user space by its own switches and follows changes live', async () => {
    await simControl(sim, 'feature-gates/u-shop-a', gates({ ai_generation_enabled: false }, { dy: false }), 'PUT')
    await store.connect({ config: { baseUrl: sim.url, deviceToken: SHOP_A_DEVICE }, persist: false })
    expect(store.customerEnabledPlatforms).toEqual(['qn', 'pdd'])
    expect([store.customerAiGenerationEnabled, store.customerMaterialProcessingEnabled, store.customerShortVideoEnabled]).toEqual([false, true, true])
    expect(['qn', 'dy', 'all', 'tb'].map(store.customerPlatformEnabled)).toEqual([true, false, true, true])

    await vi.waitFor(() => expect(store.isRealtimeConnected).toBe(true))
    const reloaded = new Promise<void>((resolve) =>
      store.onEvent((event) => {
        if (event.type === 'customer_features.updated') void store.loadCustomerFeatureGates().then(() => resolve())
      }),
    )
    await simControl(sim, 'feature-gates/u-shop-a', gates(), 'PUT')
    await reloaded
    expect(store.customerEnabledPlatforms).toEqual(['qn', 'pdd', 'dy'])
  })

  it('never restricts an operator', async () => {
    await simControl(sim, 'feature-gates/u-shop-a', gates({}, { dy: false }), 'PUT')
    await store.connect({ config: { baseUrl: sim.url, deviceToken: OPERATOR_DEVICE }, persist: false })
    store.customerFeatureGates = gates({ ai_generation_enabled: false }, { qn: false, dy: false })
    expect(store.customerEnabledPlatforms).toEqual(['qn', 'pdd', 'dy'])
    expect([store.customerAiGenerationEnabled, store.customerPlatformEnabled('qn')]).toEqual([true, true])
  })

  it('keeps the last switches when a load fails', async () => {
    await simControl(sim, 'feature-gates/u-shop-a', gates({}, { pdd: false }), 'PUT')
    await store.connect({ config: { baseUrl: sim.url, deviceToken: SHOP_A_DEVICE }, persist: false })
    await simControl(sim, 'fail-next', { status: 500, path: '/config/customer-feature-gates' })
    await expect(store.loadCustomerFeatureGates()).rejects.toMatchObject({ status: 500 })
    expect(store.customerEnabledPlatforms).toEqual(['qn', 'dy'])
  })
})
