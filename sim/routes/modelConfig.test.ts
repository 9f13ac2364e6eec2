import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import { startSim, type RunningSim } from '../server'
import { simCall } from '../testing'

let sim: RunningSim
beforeAll(async () => {
  sim = await startSim({ port: 0, seed: 'demo' })
})
afterAll(() => sim.close())

const OPERATOR = () => ({ 'X-Kovra-Token': sim.state.operatorToken })
const SHOP_A = { Authorization: 'Bearer dev_demo_a1' }
const SECRET = 'sk-live-0123456789abcdef'

describe('model settings', () => {
  it.each(['/config/llm', '/config/ai-image-model'])('%s keeps a key it never answers in the clear', async (path) => {
    const saved = await simCall(sim, OPERATOR(), 'PUT', path, { provider: 'openai', api_key: SECRET, timeout: 30, thinking_budget: 0 })
    expect(saved.status).toBe(200)
    expect(JSON.stringify(saved.body)).not.toContain(SECRET)
    expect(saved.body.config).toMatchObject({ api_key: '••••••cdef', timeout: 30 })
    expect(saved.body.effective).toMatchObject({ api_key_source: 'config', timeout: 30 })

    // Left out, or sent back as the mask, the key stays; sent empty, it is cleared.
    for (const body of [{ timeout: 31 }, { api_key: saved.body.config.api_key, timeout: 32 }]) {
      await simCall(sim, OPERATOR(), 'PUT', path, body)
      expect((await simCall(sim, OPERATOR(), 'GET', path)).body.config.api_key).toBe('••••••cdef')
    }
    await simCall(sim, OPERATOR(), 'PUT', path, { api_key: '' })
    expect((await simCall(sim, OPERATOR(), 'GET', path)).body.config.api_key).toBe('')
  })

  it('keeps the keys of other providers the same way', async () => {
    const configs = {
      kie_gpt_image_2: { base_url: 'https://kie.example/api/v1/jobs/createTask', model: 'm', api_key: SECRET, extra: { image_size: '4K' } },
    }
    const saved = await simCall(sim, OPERATOR(), 'PUT', '/config/ai-image-model', { provider_configs: configs })
    expect(saved.body.config.provider_configs.kie_gpt_image_2.api_key).toBe('••••••cdef')
    await simCall(sim, OPERATOR(), 'PUT', '/config/ai-image-model', { provider_configs: saved.body.config.provider_configs })
    const test = await simCall(sim, OPERATOR(), 'GET', '/config/ai-image-model')
    expect(test.body.config.provider_configs.kie_gpt_image_2.api_key).toBe('••••••cdef')
  })

  it.each([
    ['a timeout below one second', { timeout: 0 }, 'timeout'],
    ['a negative thinking budget', { thinking_budget: -1 }, 'thinking_budget'],
    ['a timeout that is no number', { timeout: '60' }, 'timeout'],
    ['an overlong address', { base_url: 'x'.repeat(5000) }, 'base_url'],
    ['extra that is no object', { extra: ['a'] }, 'extra'],
  ])('refuses %s', async (_case, body, field) => {
    const { status, body: answer } = await simCall(sim, OPERATOR(), 'PUT', '/config/llm', body)
    expect(status).toBe(422)
    expect(answer.detail[0].loc).toContain(field)
  })

  it('is for the operator only', async () => {
    expect((await simCall(sim, SHOP_A, 'GET', '/config/llm')).status).toBe(403)
    expect((await simCall(sim, SHOP_A, 'PUT', '/config/prompts', { prompts: {} })).status).toBe(403)
  })

  it('tests a connection with the stored key behind a masked one, and fails without an address', async () => {
    await simCall(sim, OPERATOR(), 'PUT', '/config/llm', { api_key: SECRET, base_url: 'https://llm.example/v1', model: 'demo-model' })
    const ok = await simCall(sim, OPERATOR(), 'POST', '/config/llm/test', {
      api_key: '••••••cdef',
      base_url: 'https://llm.example/v1',
      model: 'demo-model',
    })
    expect(ok.body).toMatchObject({ ok: true, reply: expect.stringContaining('demo-model') })
    expect(ok.body.latency_ms).toBeGreaterThan(0)
    const failed = await simCall(sim, OPERATOR(), 'POST', '/config/llm/test', { base_url: 'not an address' })
    expect(failed.body).toMatchObject({ ok: false, error: expect.stringContaining('接口地址无效') })
    // A test changes nothing stored.
    expect((await simCall(sim, OPERATOR(), 'GET', '/config/llm')).body.config.base_url).toBe('https://llm.example/v1')
  })

  it('replaces the prompt map and refuses bad keys and overlong texts', async () => {
    const saved = await simCall(sim, OPERATOR(), 'PUT', '/config/prompts', { prompts: { generate_item_title: '标题', custom_key: '保留' } })
    expect(saved.body.config.prompts).toEqual({ generate_item_title: '标题', custom_key: '保留' })
    expect((await simCall(sim, OPERATOR(), 'PUT', '/config/prompts', { prompts: { 'Bad Key': 'x' } })).status).toBe(422)
    expect((await simCall(sim, OPERATOR(), 'PUT', '/config/prompts', { prompts: { a: 'x'.repeat(20001) } })).status).toBe(422)
    expect((await simCall(sim, OPERATOR(), 'GET', '/config/prompts')).body.config.prompts).toEqual({
      generate_item_title: '标题',
      custom_key: '保留',
    })
  })
})
