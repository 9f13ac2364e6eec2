// Model saves against a real sim: the stored key survives, a cleared number is refused.
import { afterEach, describe, expect, it } from 'vitest'
import { effectScope } from 'vue'
import { useToastStore } from '@/ui/toast'
import { useSimBackend } from '../../testing/simBackend'
import { useModelSettings } from './useModelSettings'

const OPERATOR = 'op-token-models'
const backend = useSimBackend({ token: OPERATOR })
const scopes: ReturnType<typeof effectScope>[] = []
afterEach(() => scopes.splice(0).forEach((scope) => scope.stop()))

async function connected() {
  await backend.store.updateServerConnection(backend.sim.url, OPERATOR)
  const scope = effectScope()
  scopes.push(scope)
  const settings = scope.run(useModelSettings)!
  await settings.load()
  return settings
}

const storedKey = () => (backend.sim.state.resources.get('llm-config') as { api_key: string }).api_key

describe('model settings', () => {
  it('keeps the stored key when the answer only shows it masked, and a typed key stays on screen', async () => {
    const settings = await connected()
    const before = storedKey()
    expect(settings.llm.record.value.api_key).not.toBe(before)
    settings.llm.record.value.model = 'gpt-4.1'
    await settings.save()
    expect(storedKey()).toBe(before)

    settings.llm.typeKey('sk-typed-by-operator-123')
    await settings.save()
    expect(storedKey()).toBe('sk-typed-by-operator-123')
    expect(settings.llm.record.value.api_key).toBe('sk-typed-by-operator-123')
    expect(settings.dirty.value).toBe(false)
  })

  it('refuses a cleared timeout, names the field and sends nothing', async () => {
    const settings = await connected()
    settings.llm.record.value.timeout = ''
    await settings.save()
    expect(useToastStore().current).toMatchObject({ tone: 'danger', detail: expect.stringContaining('超时时间限制') })
    expect((backend.sim.state.resources.get('llm-config') as { timeout: number }).timeout).toBe(60)
    expect(settings.dirty.value).toBe(true)
  })

  it('the reasoning switch saves pending edits too and never leaves the panel dirty', async () => {
    const settings = await connected()
    settings.llm.record.value.model = 'with-thinking'
    await settings.toggleThinking()
    expect(backend.sim.state.resources.get('llm-config')).toMatchObject({ model: 'with-thinking', enable_thinking: false })
    expect(settings.dirty.value).toBe(false)
  })

  it('shows latency and failure of the connection test', async () => {
    const settings = await connected()
    await settings.testConnection()
    expect(settings.testResult.value).toMatchObject({ ok: true, text: expect.stringMatching(/^连接成功（\d+ms）：/) })
    settings.llm.record.value.base_url = 'nowhere'
    await settings.testConnection()
    expect(settings.testResult.value).toMatchObject({ ok: false, text: expect.stringContaining('连接失败：接口地址无效') })
  })
})
