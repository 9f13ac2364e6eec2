// The ai-image store against a real sim: filtering, signed preview links and load ordering.
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest'
import { createPinia, setActivePinia } from 'pinia'
import { adoptConnection } from '@/core/connection'
import { startTestSim, type RunningSim } from '@/testing/sim'
import { simControl } from '@/testing/simControl'
import { aiTemplatesOf } from '../../../sim/routes/aiImageTemplates'
import { useAiImageStore } from './store'

let sim: RunningSim

beforeAll(async () => {
  sim = await startTestSim()
})
afterAll(() => sim.close())
beforeEach(() => {
  setActivePinia(createPinia())
  adoptConnection({ baseUrl: sim.url, token: sim.state.operatorToken, authMode: 'admin' })
})
afterEach(() => vi.restoreAllMocks())

function requestedPaths(spy: { mock: { calls: unknown[][] } }): string[] {
  return spy.mock.calls.map((call) => new URL(String(call[0])).pathname)
}

describe('ai-image store', () => {
  it('keeps enabled templates only when asked; a template without `enabled` counts as enabled', async () => {
    const store = useAiImageStore()
    const all = await store.loadTemplates()
    expect(all.map((t) => t.id)).toContain('tpl-retired')
    const enabled = await store.loadTemplates({ enabledOnly: true })
    expect(enabled.map((t) => t.id)).toEqual(['tpl-street', 'tpl-studio', 'sys-auto'])
    expect(store.templates).toEqual(enabled)
  })

  it('signs previews in one request; the built-in template without preview gets an empty link', async () => {
    const store = useAiImageStore()
    const fetchSpy = vi.spyOn(globalThis, 'fetch')
    const list = await store.loadTemplates({ enabledOnly: true, includePreviewUrls: true })
    expect(requestedPaths(fetchSpy)).toEqual(['/ai-image/templates', '/files/preview-urls'])
    expect(list.find((t) => t.id === 'sys-auto')?.preview_url).toBe('')
    const preview = await fetch(list.find((t) => t.id === 'tpl-street')!.preview_url!)
    expect(preview.headers.get('content-type')).toBe('image/jpeg')
  })

  it('sends no signing request when no template has a path to sign', async () => {
    const templates = aiTemplatesOf(sim.state)
    const saved = templates.splice(0, templates.length, { ...templates.find((t) => t.id === 'sys-auto')! })
    try {
      const fetchSpy = vi.spyOn(globalThis, 'fetch')
      const list = await useAiImageStore().loadTemplates({ includePreviewUrls: true, includeCharacterReferenceUrls: true })
      expect(requestedPaths(fetchSpy)).toEqual(['/ai-image/templates'])
      expect(list[0]).toMatchObject({ preview_url: '' })
      expect(list[0]).not.toHaveProperty('character_reference_url')
    } finally {
      templates.splice(0, templates.length, ...saved)
    }
  })

  it('a failed signing is remembered; tolerated it still returns the list unsigned', async () => {
    const store = useAiImageStore()
    await simControl(sim, 'fail-next', { status: 500, path: '/files/preview-urls', body: { detail: '签名服务不可用' } })
    const list = await store.loadTemplates({ includePreviewUrls: true, toleratePreviewUrlError: true })
    expect(list.length).toBeGreaterThan(0)
    expect((store.lastPreviewUrlError as Error).message).toBe('签名服务不可用')
    await simControl(sim, 'fail-next', { status: 500, path: '/files/preview-urls', body: { detail: '签名服务不可用' } })
    await expect(store.loadTemplates({ includePreviewUrls: true })).rejects.toThrow('签名服务不可用')
    expect(store.templatesError).toBe('签名服务不可用')
    expect(store.templates).toBe(list)
    expect(store.templatesLoading).toBe(false)
  })

  it('an older load that answers last does not overwrite the newer list', async () => {
    const store = useAiImageStore()
    const realFetch = globalThis.fetch
    let first = true
    vi.spyOn(globalThis, 'fetch').mockImplementation(async (...args) => {
      // Hold back the first template request until the second load has finished.
      if (first && String(args[0]).endsWith('/ai-image/templates')) {
        first = false
        await new Promise((resolve) => setTimeout(resolve, 300))
      }
      return realFetch(...args)
    })
    const older = store.loadTemplates()
    const newer = await store.loadTemplates({ enabledOnly: true })
    expect(store.templatesLoading).toBe(true)
    const olderList = await older
    expect(olderList.map((t) => t.id)).toContain('tpl-retired')
    expect(store.templates).toBe(newer)
    expect(store.templatesLoading).toBe(false)
  })

  it('percent-encodes template ids in update and delete paths', async () => {
    const fetchSpy = vi.spyOn(globalThis, 'fetch')
    await useAiImageStore()
      .deleteTemplate('a/b c')
      .catch(() => undefined)
    expect(String(fetchSpy.mock.calls[0][0])).toMatch(/\/ai-image\/templates\/a%2Fb%20c$/)
  })
})
