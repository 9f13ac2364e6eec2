// Material processing: offered choices, the processing configuration and processing jobs.
import type { FastifyPluginAsync } from 'fastify'
import { callerOf, requireAdmin } from '../auth'
import type { SimState } from '../state'
import {
  CROP_PRIORITIES,
  WATERMARKS,
  processingConfigOf,
  processingJobsOf,
  processingOptionsOf,
  type JobRequest,
  type ProcessingConfig,
} from '../processingJobs'
import { PLATFORMS, type ValidationEntry } from '../taskBodies'

const TEXT_FIELDS = ['output_dir', 'smart_crop_model_path', 'transnet_weights_path'] as const
const NUMBER_FIELDS = [
  'target_width',
  'target_height',
  'transnet_threshold',
  'max_scene_duration',
  'min_scene_count',
  'min_laplacian',
  'smart_crop_conf_thresh',
  'smart_crop_expand_ratio',
] as const

function problem(field: string, msg: string, type = 'value_error'): ValidationEntry {
  return { type, loc: ['body', field], msg }
}

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value)
}

/** A whole configuration record, or what is wrong with it. */
function readConfig(body: unknown): { config: ProcessingConfig } | { problems: ValidationEntry[] } {
  if (!isObject(body)) return { problems: [{ type: 'model_type', loc: ['body'], msg: '请求内容必须是 JSON 对象' }] }
  const problems: ValidationEntry[] = []
  const config = { ...body } as Record<string, unknown>
  for (const field of TEXT_FIELDS) {
    if (typeof body[field] !== 'string') problems.push(problem(field, `${field} 必须是文本`, 'string_type'))
  }
  for (const field of NUMBER_FIELDS) {
    const value = body[field]
    if (typeof value !== 'number' || !Number.isFinite(value)) problems.push(problem(field, `${field} 必须是数字`, 'float_type'))
    else if (value < 0) problems.push(problem(field, `${field} 不能为负数`))
  }
  for (const field of ['target_width', 'target_height'] as const) {
    const value = body[field]
    if (typeof value === 'number' && (value < 100 || value > 8192)) problems.push(problem(field, `${field} 必须在 100 到 8192 之间`))
  }
  if (typeof body.smart_crop_enabled !== 'boolean')
    problems.push(problem('smart_crop_enabled', 'smart_crop_enabled 必须是布尔值', 'bool_type'))
  if (problems.length > 0) return { problems }
  const picked = Object.fromEntries(
    [...TEXT_FIELDS, ...NUMBER_FIELDS, 'smart_crop_enabled'].map((field) => [field, config[field]]),
  ) as unknown as ProcessingConfig
  return { config: picked }
}

function readJobRequest(body: unknown): { request: JobRequest } | { problems: ValidationEntry[] } {
  if (!isObject(body)) return { problems: [{ type: 'model_type', loc: ['body'], msg: '请求内容必须是 JSON 对象' }] }
  const problems: ValidationEntry[] = []
  const platform = body.platform
  if (typeof platform !== 'string' || !(PLATFORMS as readonly string[]).includes(platform))
    problems.push(problem('platform', '处理平台无效'))
  const sources = body.source_paths
  if (!Array.isArray(sources) || !sources.every((path) => typeof path === 'string')) {
    problems.push(problem('source_paths', 'source_paths 必须是文本列表', 'list_type'))
  } else if (sources.filter((path) => path.trim()).length === 0) {
    problems.push(problem('source_paths', '请至少提供一个素材'))
  }
  const crop = body.crop_priority ?? ''
  if (typeof crop !== 'string' || (crop && !CROP_PRIORITIES.some((entry) => entry.value === crop))) {
    problems.push(problem('crop_priority', '裁剪优先级无效'))
  }
  const watermark = body.watermark ?? ''
  if (typeof watermark !== 'string' || !WATERMARKS.some((entry) => entry.value === watermark))
    problems.push(problem('watermark', '水印无效'))
  for (const field of ['flip', 'transparent_bg', 'slideshow', 'smart_sort'] as const) {
    if (body[field] !== undefined && typeof body[field] !== 'boolean') problems.push(problem(field, `${field} 必须是布尔值`, 'bool_type'))
  }
  if (problems.length > 0) return { problems }
  return {
    request: {
      platform: platform as string,
      source_paths: (sources as string[]).map((path) => path.trim()).filter(Boolean),
      crop_priority: (crop as string) || 'top',
      watermark: watermark as string,
      flip: body.flip === true,
      transparent_bg: body.transparent_bg === true,
      slideshow: body.slideshow === true,
      smart_sort: body.smart_sort === true,
    },
  }
}

export const processingRoutes: FastifyPluginAsync<{ state: SimState }> = async (app, { state }) => {
  const jobs = processingJobsOf(state)
  app.addHook('onClose', async () => jobs.close())

  app.get('/processing/options', async () => processingOptionsOf(state))

  app.get('/config/processing', async () => ({ config: { ...processingConfigOf(state) } }))

  app.put('/config/processing', async (request, reply) => {
    if (!requireAdmin(request, reply)) return reply
    const read = readConfig(request.body)
    if ('problems' in read) return reply.code(422).send({ detail: read.problems })
    Object.assign(processingConfigOf(state), read.config)
    return { config: { ...processingConfigOf(state) } }
  })

  app.post('/processing/jobs', async (request, reply) => {
    const read = readJobRequest(request.body)
    if ('problems' in read) return reply.code(422).send({ detail: read.problems })
    return reply.code(201).send(await jobs.create(read.request, callerOf(request).user.id))
  })

  app.get<{ Params: { id: string } }>('/processing/jobs/:id', async (request, reply) => {
    const job = jobs.get(request.params.id)
    const caller = callerOf(request)
    if (!job || (caller.user.role !== 'admin' && job.user_id !== caller.user.id)) {
      return reply.code(404).send({ detail: `处理任务 ${request.params.id} 不存在` })
    }
    return jobs.public(job)
  })
}
