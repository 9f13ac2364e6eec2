import { describe, expect, it, vi } from 'vitest'
import { featureGatesOf } from './featureGates'
import { OPERATOR_DEVICE, SHOP_A_DEVICE } from '../testing/spacesSim'
import { simControl } from '../testing/simControl'
import { useSimBackend } from '../testing/simBackend'

const OPERATOR = 'op-token-gates'
const gates = (overrides: Record<string, unknown> = {}, platforms: Record<string, boolean> = {}) => ({
  ai_generation_enabled: true,
  material_processing_enabled: true,
  short_video_enabled: true,
  ...overrides,
  platforms: { qn: true, pdd: true, dy: true, ...platforms },
})

const backend = useSimBackend({
  token: OPERATOR,
  cleanUp: ({ sim }) => simControl(sim, 'feature-gates/u-shop-a', null, 'PUT'),
})

describe('reading the switches', () => {
  it.each([
    ['an empty config turns everything on', { config: {} }, gates()],
    [
      'only an exact false switches off',
      { config: { ai_generation_enabled: 0, short_video_enabled: false, platforms: { dy: false, qn: null } } },
      gates({ short_video_enabled: false }, { dy: false }),
    ],
  ])('%s', (_name, answer, expected) => {
    expect(featureGatesOf(answer)).toEqual(expected)
  })

  it.each([
    ['no config', {}],
    ['a config that is not an object', { config: [] }],
    ['no answer', null],
  ])('refuses an answer with %s', (_name, answer) => {
    expect(() => featureGatesOf(answer)).toThrow()
  })
})

describe('switches in the store', () => {
  it('restricts a user space by its own switches and follows changes live', async () => {
    await simControl(backend.sim, 'feature-gates/u-shop-a', gates({ ai_generation_enabled: false }, { dy: false }), 'PUT')
    await backend.store.connect({ config: { baseUrl: backend.sim.url, deviceToken: SHOP_A_DEVICE }, persist: false })
    expect(backend.store.customerEnabledPlatforms).toEqual(['qn', 'pdd'])
    expect([
      backend.store.customerAiGenerationEnabled,
      backend.store.customerMaterialProcessingEnabled,
      backend.store.customerShortVideoEnabled,
    ]).toEqual([false, true, true])
    expect(['qn', 'dy', 'all', 'tb'].map(backend.store.customerPlatformEnabled)).toEqual([true, false, true, true])

    await vi.waitFor(() => expect(backend.store.isRealtimeConnected).toBe(true))
    const reloaded = new Promise<void>((resolve) =>
      backend.store.onEvent((event) => {
        if (event.type === 'customer_features.updated') void backend.store.loadCustomerFeatureGates().then(() => resolve())
      }),
    )
    await simControl(backend.sim, 'feature-gates/u-shop-a', gates(), 'PUT')
    await reloaded
    expect(backend.store.customerEnabledPlatforms).toEqual(['qn', 'pdd', 'dy'])
  })

  it('never restricts an operator', async () => {
    await simControl(backend.sim, 'feature-gates/u-shop-a', gates({}, { dy: false }), 'PUT')
    await backend.store.connect({ config: { baseUrl: backend.sim.url, deviceToken: OPERATOR_DEVICE }, persist: false })
    backend.store.customerFeatureGates = gates({ ai_generation_enabled: false }, { qn: false, dy: false })
    expect(backend.store.customerEnabledPlatforms).toEqual(['qn', 'pdd', 'dy'])
    expect([backend.store.customerAiGenerationEnabled, backend.store.customerPlatformEnabled('qn')]).toEqual([true, true])
  })

  it('keeps the last switches when a load fails', async () => {
    await simControl(backend.sim, 'feature-gates/u-shop-a', gates({}, { pdd: false }), 'PUT')
    await backend.store.connect({ config: { baseUrl: backend.sim.url, deviceToken: SHOP_A_DEVICE }, persist: false })
    await simControl(backend.sim, 'fail-next', { status: 500, path: '/config/customer-feature-gates' })
    await expect(backend.store.loadCustomerFeatureGates()).rejects.toMatchObject({ status: 500 })
    expect(backend.store.customerEnabledPlatforms).toEqual(['qn', 'dy'])
  })
})
