// The language model, the image model and the prompt templates the worker generates with.
// API keys are kept as sent but never answered in the clear: answers carry a masked form, and a
// write that sends the key left out or exactly that masked form keeps the stored key.
import type { FastifyPluginAsync } from 'fastify'
import { requireAdmin } from '../auth'
import type { SimState } from '../state'
import type { ValidationEntry } from '../taskBodies'

type ModelRecord = Record<string, unknown>

const TEXT_MAX = 2048
const PROVIDER_CONFIGS_MAX = 16
const EXTRA_KEYS_MAX = 16
const PROMPT_KEYS_MAX = 64
const PROMPT_TEXT_MAX = 20000
const PROMPT_KEY = /^[a-z0-9_]{1,64}$/

const LLM_DEFAULTS: ModelRecord = {
  api_key: '',
  api_key_env: 'KOVRA_LLM_API_KEY',
  provider: 'openai',
  base_url: 'https://api.openai.example/v1',
  model: 'gpt-4o-mini',
  extra: {},
  provider_configs: {},
  enable_thinking: true,
  thinking_budget: 1024,
  timeout: 60,
}

const IMAGE_MODEL_DEFAULTS: ModelRecord = {
  ...LLM_DEFAULTS,
  api_key_env: 'KOVRA_IMAGE_API_KEY',
  model: 'gpt-image-2',
  extra: { aspect_ratio: '3:4', canvas_size: '1024x1536' },
}

const DEMO_PROMPTS: Record<string, string> = {
  generate_item_title: '你是电商运营助手。根据商品图片写一个不超过 30 个字的发布标题，只输出标题。',
  generate_product_color: '识别图片中商品主体的颜色，用一个常见颜色名回答。',
  generate_required_attribute_values: '根据商品图片和类目，补全淘宝和拼多多的必填属性，输出 JSON。',
  generate_qn_seed_content: '为商品写一条种草笔记标题，并给出 3 个内容标签。',
}

/** A key as answers show it: a fixed mask, with the last four characters of a long key; empty stays empty. */
export function maskKey(key: string): string {
  if (!key) return ''
  return key.length > 12 ? `••••••${key.slice(-4)}` : '••••••'
}

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value)
}

function problem(loc: string[], msg: string, type = 'value_error'): ValidationEntry {
  return { type, loc: ['body', ...loc], msg }
}

/** The key to store: a key left out or sent as its mask keeps the one stored. */
function keptKey(sent: unknown, stored: unknown): string {
  const before = typeof stored === 'string' ? stored : ''
  if (sent === undefined || sent === maskKey(before)) return before
  return String(sent)
}

function readText(body: Record<string, unknown>, field: string, loc: string[], problems: ValidationEntry[]): void {
  const value = body[field]
  if (value === undefined) return
  if (typeof value !== 'string') problems.push(problem([...loc, field], `${field} 必须是文本`, 'string_type'))
  else if (value.length > TEXT_MAX) problems.push(problem([...loc, field], `${field} 过长`))
}

function readExtra(value: unknown, loc: string[], problems: ValidationEntry[]): void {
  if (value === undefined) return
  if (!isObject(value) || Object.keys(value).length > EXTRA_KEYS_MAX) {
    problems.push(problem(loc, `extra 必须是不超过 ${EXTRA_KEYS_MAX} 项的对象`, 'dict_type'))
    return
  }
  for (const [key, entry] of Object.entries(value)) {
    if (key.length > 64 || (typeof entry === 'string' ? entry.length > TEXT_MAX : !['number', 'boolean'].includes(typeof entry))) {
      problems.push(problem([...loc, key], `extra.${key} 无效`))
    }
  }
}

/** A whole model record merged over the stored one, or what is wrong with it. */
export function readModelRecord(body: unknown, stored: ModelRecord): { record: ModelRecord } | { problems: ValidationEntry[] } {
  if (!isObject(body)) return { problems: [{ type: 'model_type', loc: ['body'], msg: '请求内容必须是 JSON 对象' }] }
  const problems: ValidationEntry[] = []
  for (const field of ['api_key', 'api_key_env', 'provider', 'base_url', 'model']) readText(body, field, [], problems)
  readExtra(body.extra, ['extra'], problems)
  for (const [field, min] of [
    ['thinking_budget', 0],
    ['timeout', 1],
  ] as const) {
    const value = body[field]
    if (value === undefined) continue
    if (typeof value !== 'number' || !Number.isFinite(value)) problems.push(problem([field], `${field} 必须是数字`, 'float_type'))
    else if (value < min) problems.push(problem([field], `${field} 不能小于 ${min}`))
  }
  if (body.enable_thinking !== undefined && typeof body.enable_thinking !== 'boolean') {
    problems.push(problem(['enable_thinking'], 'enable_thinking 必须是布尔值', 'bool_type'))
  }
  const configs = body.provider_configs
  if (configs !== undefined && (!isObject(configs) || Object.keys(configs).length > PROVIDER_CONFIGS_MAX)) {
    problems.push(problem(['provider_configs'], `provider_configs 必须是不超过 ${PROVIDER_CONFIGS_MAX} 项的对象`, 'dict_type'))
  } else if (configs) {
    for (const [provider, entry] of Object.entries(configs)) {
      if (!isObject(entry) || provider.length > 64) {
        problems.push(problem(['provider_configs', provider], '供应商配置必须是对象', 'dict_type'))
        continue
      }
      for (const field of ['api_key', 'base_url', 'model']) readText(entry, field, ['provider_configs', provider], problems)
      readExtra(entry.extra, ['provider_configs', provider, 'extra'], problems)
    }
  }
  if (problems.length > 0) return { problems }

  const record: ModelRecord = { ...stored, ...body, api_key: keptKey(body.api_key, stored.api_key) }
  const storedConfigs = isObject(stored.provider_configs) ? stored.provider_configs : {}
  record.provider_configs = Object.fromEntries(
    Object.entries(isObject(configs) ? configs : storedConfigs).map(([provider, entry]) => {
      const before = isObject(storedConfigs[provider]) ? storedConfigs[provider] : {}
      const sent = entry as Record<string, unknown>
      return [provider, { ...sent, api_key: keptKey(sent.api_key, before.api_key) }]
    }),
  )
  return { record }
}

/** The record as answers show it: every key masked. */
export function maskedRecord(record: ModelRecord): ModelRecord {
  const configs = isObject(record.provider_configs) ? record.provider_configs : {}
  return {
    ...structuredClone(record),
    api_key: maskKey(String(record.api_key ?? '')),
    provider_configs: Object.fromEntries(
      Object.entries(configs).map(([provider, entry]) => [
        provider,
        {
          ...structuredClone(entry as Record<string, unknown>),
          api_key: maskKey(String((entry as Record<string, unknown>).api_key ?? '')),
        },
      ]),
    ),
  }
}

/** What the worker uses: the stored values, and where its key comes from (never the key). */
function effectiveOf(record: ModelRecord): ModelRecord {
  const envName = String(record.api_key_env ?? '')
  const keySource = record.api_key ? 'config' : envName && process.env[envName] ? 'env' : 'none'
  return {
    provider: record.provider,
    base_url: record.base_url,
    model: record.model,
    extra: structuredClone(record.extra ?? {}),
    enable_thinking: record.enable_thinking,
    thinking_budget: record.thinking_budget,
    timeout: record.timeout,
    api_key_source: keySource,
  }
}

function answerOf(record: ModelRecord): { config: ModelRecord; effective: ModelRecord } {
  return { config: maskedRecord(record), effective: effectiveOf(record) }
}

export function llmConfigOf(state: SimState): ModelRecord {
  return state.resource('llm-config', () => ({ ...structuredClone(LLM_DEFAULTS), api_key: 'sk-demo-llm-7Q2f' }))
}

export function imageModelConfigOf(state: SimState): ModelRecord {
  return state.resource('ai-image-model-config', () => structuredClone(IMAGE_MODEL_DEFAULTS))
}

export function promptsOf(state: SimState): Record<string, string> {
  return state.resource('prompts', () => ({ ...DEMO_PROMPTS }))
}

function readPrompts(body: unknown): { prompts: Record<string, string> } | { problems: ValidationEntry[] } {
  const prompts = isObject(body) ? body.prompts : undefined
  if (!isObject(prompts) || Object.keys(prompts).length > PROMPT_KEYS_MAX) {
    return { problems: [problem(['prompts'], `prompts 必须是不超过 ${PROMPT_KEYS_MAX} 项的对象`, 'dict_type')] }
  }
  const problems = Object.entries(prompts)
    .filter(([key, text]) => !PROMPT_KEY.test(key) || typeof text !== 'string' || text.length > PROMPT_TEXT_MAX)
    .map(([key]) => problem(['prompts', key.slice(0, 64)], `提示词 ${key.slice(0, 64)} 无效或超过 ${PROMPT_TEXT_MAX} 字`))
  return problems.length > 0 ? { problems } : { prompts: prompts as Record<string, string> }
}

/** How long the scripted model takes to answer a connection test. */
const TEST_LATENCY_MS = 180

/** The scripted connection test: fails without a usable address or key, else answers after a pause. */
async function connectionTest(record: ModelRecord): Promise<Record<string, unknown>> {
  const started = Date.now()
  await new Promise((resolve) => setTimeout(resolve, TEST_LATENCY_MS))
  const address = String(record.base_url ?? '')
  if (!/^https?:\/\/[^\s/]+/.test(address)) return { ok: false, error: `接口地址无效：${address.slice(0, 200) || '(空)'}` }
  if (!record.api_key) return { ok: false, error: '鉴权失败 (401)：未提供 API 密钥' }
  return { ok: true, latency_ms: Date.now() - started, reply: `你好，我是 ${String(record.model || 'default').slice(0, 100)}。` }
}

export const modelConfigRoutes: FastifyPluginAsync<{ state: SimState }> = async (app, { state }) => {
  for (const [path, recordOf] of [
    ['/config/llm', llmConfigOf],
    ['/config/ai-image-model', imageModelConfigOf],
  ] as const) {
    app.get(path, async (request, reply) => {
      if (!requireAdmin(request, reply)) return reply
      return answerOf(recordOf(state))
    })
    app.put(path, async (request, reply) => {
      if (!requireAdmin(request, reply)) return reply
      const stored = recordOf(state)
      const read = readModelRecord(request.body, stored)
      if ('problems' in read) return reply.code(422).send({ detail: read.problems })
      for (const key of Object.keys(stored)) delete stored[key]
      Object.assign(stored, read.record)
      return answerOf(stored)
    })
  }

  app.post('/config/llm/test', async (request, reply) => {
    if (!requireAdmin(request, reply)) return reply
    // The record under test is the stored one with the sent edits laid over it (a masked key keeps the stored one).
    const read = readModelRecord(request.body, structuredClone(llmConfigOf(state)))
    if ('problems' in read) return reply.code(422).send({ detail: read.problems })
    return connectionTest(read.record)
  })

  app.get('/config/prompts', async (request, reply) => {
    if (!requireAdmin(request, reply)) return reply
    return { config: { prompts: { ...promptsOf(state) } } }
  })

  app.put('/config/prompts', async (request, reply) => {
    if (!requireAdmin(request, reply)) return reply
    const read = readPrompts(request.body)
    if ('problems' in read) return reply.code(422).send({ detail: read.problems })
    const stored = promptsOf(state)
    for (const key of Object.keys(stored)) delete stored[key]
    Object.assign(stored, read.prompts)
    return { config: { prompts: { ...stored } } }
  })
}
