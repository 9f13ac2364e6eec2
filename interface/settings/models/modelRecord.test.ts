import { describe, expect, it } from 'vitest'
import {
  applyProviderDefaults,
  bodyWithKeptKeys,
  connectionTestText,
  imageModelSnapshotRecord,
  llmSnapshotRecord,
  modelConfigOf,
  switchImageProvider,
  withNumbers,
} from './modelRecord'

describe('image provider defaults', () => {
  it.each([
    ['openai', {}, { aspect_ratio: '3:4', canvas_size: '1024x1536' }, 'gpt-image-2'],
    [
      'kie_gpt_image_2',
      { upload_url: '' },
      { upload_url: 'https://api.kie.ai/api/file-stream-upload', aspect_ratio: '3:4', image_size: '4K' },
      'gpt-image-2-image-to-image',
    ],
    [
      'google_gemini_native',
      { aspect_ratio: '1:1', canvas_size: '1024x1024' },
      { aspect_ratio: '1:1', image_size: '4K' },
      'gemini-3-pro-image-preview',
    ],
    // An unknown provider is served as OpenAI, and keys of other providers go.
    ['someone-else', { image_size: '2K', canvas_size: '1536x1024' }, { aspect_ratio: '3:4', canvas_size: '1536x1024' }, 'gpt-image-2'],
  ])('%s keeps what is set and fills the rest', (provider, extra, expected, model) => {
    const record = applyProviderDefaults(modelConfigOf({ provider, extra }))
    expect(record.extra).toEqual(expected)
    expect(record.model).toBe(model)
    expect(record.base_url).not.toBe('')
  })

  it('restores what was on screen when switching away and back', () => {
    const start = applyProviderDefaults(
      modelConfigOf({
        provider: 'openai',
        base_url: 'https://own.example/v1',
        model: 'mine',
        api_key: 'k1',
        extra: { aspect_ratio: '9:16' },
      }),
    )
    const kie = switchImageProvider(start, 'kie_gpt_image_2')
    expect(kie).toMatchObject({ provider: 'kie_gpt_image_2', base_url: 'https://api.kie.ai/api/v1/jobs/createTask', api_key: '' })
    const back = switchImageProvider(kie, 'openai')
    expect(back).toMatchObject({
      base_url: 'https://own.example/v1',
      model: 'mine',
      api_key: 'k1',
      extra: { aspect_ratio: '9:16', canvas_size: '1024x1536' },
    })
  })
})

describe('snapshots and numbers', () => {
  it('leaves the reasoning switch out and compares numbers as numbers', () => {
    const record = modelConfigOf({ timeout: '30', thinking_budget: 5, enable_thinking: true })
    const flipped = { ...record, enable_thinking: false, timeout: 30 }
    expect(JSON.stringify(llmSnapshotRecord(flipped))).toBe(JSON.stringify(llmSnapshotRecord(record)))
    expect(llmSnapshotRecord(record)).not.toHaveProperty('enable_thinking')
  })

  it('writes the current provider into the image snapshot', () => {
    const record = applyProviderDefaults(modelConfigOf({ provider: 'google_gemini_native', model: 'g' }))
    expect(imageModelSnapshotRecord(record)).toMatchObject({ provider_configs: { google_gemini_native: { model: 'g' } } })
  })

  it.each([
    ['a cleared timeout', { timeout: '' }, '超时时间限制 (秒)'],
    ['a timeout of 0', { timeout: 0 }, '超时时间限制 (秒)'],
    ['a budget that is no number', { thinking_budget: 'abc' }, '思考 Token 预算'],
    ['a negative budget', { thinking_budget: -1 }, '思考 Token 预算'],
  ])('refuses %s and names the field', (_case, change, label) => {
    expect(withNumbers({ ...modelConfigOf({}), ...change })).toMatchObject({ invalid: label })
  })

  it('converts typed numbers', () => {
    expect(withNumbers({ ...modelConfigOf({}), timeout: '15', thinking_budget: '0' })).toMatchObject({
      record: { timeout: 15, thinking_budget: 0 },
    })
  })
})

describe('keys in a save', () => {
  it.each([
    ['an empty key nobody touched is left out', '', [], false],
    ['an emptied key is sent empty', '', ['openai'], true],
    ['a typed key is sent', 'sk-new', [], true],
  ])('%s', (_case, key, cleared, sent) => {
    const body = bodyWithKeptKeys({ ...modelConfigOf({}), api_key: key }, new Set(cleared))
    expect('api_key' in body).toBe(sent)
  })

  it('leaves out empty keys of stored providers too', () => {
    const record = modelConfigOf({ provider_configs: { kie_gpt_image_2: { model: 'm' }, openai: { api_key: '••••••' } } })
    const body = bodyWithKeptKeys(record, new Set()) as { provider_configs: Record<string, object> }
    expect(body.provider_configs.kie_gpt_image_2).not.toHaveProperty('api_key')
    expect(body.provider_configs.openai).toHaveProperty('api_key', '••••••')
  })
})

describe('connection test text', () => {
  it.each([
    [{ ok: true, latency_ms: 182, reply: '你好' }, '连接成功（182ms）：你好'],
    [{ ok: true }, '连接成功：模型已响应'],
    [{ ok: false, error: '鉴权失败' }, '连接失败：鉴权失败'],
    [{ ok: false }, '连接失败：未知错误'],
  ])('%j', (answer, text) => {
    expect(connectionTestText(answer)).toBe(text)
  })
})
