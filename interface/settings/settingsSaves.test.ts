// Saves of the settings panels against a real sim: the cases where a save could put wrong
// values on screen or on the server.
import { afterEach, describe, expect, it, vi } from 'vitest'
import { effectScope } from 'vue'
import { useToastStore } from '@/ui/toast'
import { registerSettingsReloader } from '@/ui/settingsReloaders'
import { simControl } from '../testing/simControl'
import { useSimBackend } from '../testing/simBackend'
import { useGlobalFeatures } from './developer/useGlobalFeatures'
import { useUserSpaceFeatures } from './developer/useUserSpaceFeatures'
import { useDevelopmentSettings } from './developer/useDevelopmentSettings'
import { useServerConnection } from './server/useServerConnection'

const OPERATOR = 'op-token-settings'
const backend = useSimBackend({
  token: OPERATOR,
  cleanUp: async ({ sim }) => {
    await simControl(sim, 'feature-gates/u-shop-a', null, 'PUT')
    await fetch(`${sim.url}/config/customer-feature-gates`, {
      method: 'PUT',
      headers: { 'X-Kovra-Token': OPERATOR, 'Content-Type': 'application/json' },
      body: JSON.stringify({
        ai_generation_enabled: true,
        material_processing_enabled: true,
        short_video_enabled: true,
        platforms: { qn: true, pdd: true, dy: true },
      }),
    })
  },
})

const scopes: ReturnType<typeof effectScope>[] = []
afterEach(() => {
  scopes.splice(0).forEach((scope) => scope.stop())
  vi.unstubAllGlobals()
})

/** Runs a composable the way a component would (its effects stop after the test). */
function use<T>(make: () => T): T {
  const scope = effectScope()
  scopes.push(scope)
  return scope.run(make)!
}

async function connectOperator(): Promise<void> {
  await backend.store.updateServerConnection(backend.sim.url, OPERATOR)
}

describe('global feature switches', () => {
  it('shows the answer of the newest flip even when an older answer arrives last', async () => {
    await connectOperator()
    const features = use(useGlobalFeatures)
    // The first PUT's answer is held back until the second has been answered.
    const realFetch = globalThis.fetch
    let releaseFirst: () => void = () => {}
    const firstHeld = new Promise<void>((resolve) => (releaseFirst = resolve))
    let puts = 0
    vi.stubGlobal('fetch', async (input: RequestInfo | URL, init?: RequestInit) => {
      const response = await realFetch(input, init)
      if (init?.method === 'PUT' && ++puts === 1) await firstHeld
      return response
    })

    const first = features.flip('ai_generation_enabled')
    const second = features.flip('platform:dy')
    await second
    releaseFirst()
    await first

    expect(features.gates.value).toMatchObject({ ai_generation_enabled: false, platforms: { dy: false } })
    // The next flip sends what is on screen: the first switch stays off on the server.
    await features.flip('short_video_enabled')
    const stored = await fetch(`${backend.sim.url}/config/customer-feature-gates`, { headers: { 'X-Kovra-Token': OPERATOR } })
    expect(((await stored.json()) as { config: Record<string, unknown> }).config).toMatchObject({
      ai_generation_enabled: false,
      short_video_enabled: false,
      platforms: { qn: true, pdd: true, dy: false },
    })
  })

  it('puts a switch back and says so when its save fails', async () => {
    await connectOperator()
    const features = use(useGlobalFeatures)
    await simControl(backend.sim, 'fail-next', { status: 500, body: { detail: '配置写入失败' }, path: '/config/customer-feature-gates' })
    await features.flip('material_processing_enabled')
    expect(features.gates.value.material_processing_enabled).toBe(true)
    expect(features.error.value).toBe('配置写入失败')
    expect(useToastStore().current).toMatchObject({ tone: 'danger', text: '素材处理保存失败', detail: '配置写入失败' })
  })
})

describe('user space dialog', () => {
  it('starts each opening from a clean record and blocks saving after a failed load', async () => {
    await connectOperator()
    await simControl(
      backend.sim,
      'feature-gates/u-shop-a',
      {
        ai_generation_enabled: false,
        material_processing_enabled: true,
        short_video_enabled: false,
        platforms: { qn: true, pdd: false, dy: true },
      },
      'PUT',
    )
    const dialog = use(useUserSpaceFeatures)
    await dialog.openFor('u-shop-a', ' 华东店铺组 ')
    expect(dialog.space.value).toEqual({ id: 'u-shop-a', label: '华东店铺组' })
    expect([dialog.overridden.value, dialog.gates.value.short_video_enabled, dialog.canSave.value]).toEqual([true, false, true])
    dialog.close()

    await simControl(backend.sim, 'fail-next', { status: 503, path: '/config/customer-feature-gates/users/u-shop-b' })
    await dialog.openFor('u-shop-b', '')
    expect(dialog.space.value?.label).toBe('u-shop-b')
    expect([dialog.overridden.value, dialog.gates.value.short_video_enabled, dialog.canSave.value]).toEqual([false, true, false])
  })

  it('removes the own switches with DELETE when separate configuration is off', async () => {
    await connectOperator()
    await simControl(
      backend.sim,
      'feature-gates/u-shop-a',
      {
        ai_generation_enabled: false,
        material_processing_enabled: true,
        short_video_enabled: true,
        platforms: { qn: true, pdd: true, dy: true },
      },
      'PUT',
    )
    const dialog = use(useUserSpaceFeatures)
    await dialog.openFor('u-shop-a', '华东店铺组')
    dialog.overridden.value = false
    await dialog.save()
    expect(dialog.open.value).toBe(false)
    const answer = await fetch(`${backend.sim.url}/config/customer-feature-gates/users/u-shop-a`, {
      headers: { 'X-Kovra-Token': OPERATOR },
    })
    expect(await answer.json()).toMatchObject({ overridden: false, config: { ai_generation_enabled: true } })
  })
})

describe('developer switches', () => {
  it('flips back and reports a failed save in the box and as a toast', async () => {
    await connectOperator()
    const development = use(useDevelopmentSettings)
    await development.load()
    await simControl(backend.sim, 'fail-next', { status: 500, body: { detail: '磁盘已满' }, path: '/config/development' })
    await development.toggle('worker_profile_parallel_enabled')
    expect(development.config.value.worker_profile_parallel_enabled).toBe(false)
    expect(development.error.value).toBe('磁盘已满')
    expect(useToastStore().current).toMatchObject({ text: '开发设置保存失败', detail: '磁盘已满' })
    await development.toggle('worker_profile_parallel_enabled')
    expect(development.config.value.worker_profile_parallel_enabled).toBe(true)
  })
})

describe('saving the connection', () => {
  it('keeps a working connection after a failed save, and a failed reload does not undo a good one', async () => {
    await connectOperator()
    const connection = use(useServerConnection)
    connection.address.value = 'http://127.0.0.1:9'
    await connection.save()
    expect(connection.failure.value).toBeTruthy()
    expect(connection.dirty.value).toBe(true)
    expect(backend.store.isReady).toBe(true)

    const unregister = registerSettingsReloader(() => Promise.reject(new Error('模型设置加载失败')))
    try {
      connection.address.value = `${backend.sim.url}/`
      connection.failure.value = null
      await connection.save()
      expect(connection.failure.value).toBeNull()
      expect(connection.dirty.value).toBe(false)
      expect(useToastStore().current).toMatchObject({ tone: 'danger', detail: '模型设置加载失败' })
    } finally {
      unregister()
    }
  })
})
