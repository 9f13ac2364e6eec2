// Upkeep of the AI variation images: the export settings and the template list (create, edit,
// switch on and off, delete). Template pictures are stored in the data folder beside the demo ones.
import multipart, { type MultipartFile } from '@fastify/multipart'
import type { FastifyPluginAsync, FastifyReply, FastifyRequest } from 'fastify'
import { randomUUID } from 'node:crypto'
import { mkdir, rm, writeFile } from 'node:fs/promises'
import { dirname } from 'node:path'
import { callerOf } from '../auth'
import { resolveDataPath } from '../dataDir'
import type { SimState } from '../state'
import type { ValidationEntry } from '../taskBodies'
import { gatesFor } from './featureGates'
import { aiTemplatesOf, type SimAiTemplate } from './aiImageTemplates'

const PICTURE_MAX_BYTES = 20 * 1024 * 1024
const NAME_MAX = 64
const SOURCES = ['reference', 'generated'] as const
const PICTURE_TYPES: Record<string, string> = { 'image/jpeg': 'jpg', 'image/png': 'png', 'image/webp': 'webp', 'image/gif': 'gif' }

export interface AiImageConfig {
  output_format: 'jpg' | 'png'
  max_file_size_mb: number | null
  image_count: number
  image_aspect_ratio: '3:4' | '1:1'
}

export function aiImageConfigOf(state: SimState): AiImageConfig {
  return state.resource('ai-image-config', () => ({
    output_format: 'jpg',
    max_file_size_mb: null,
    image_count: 9,
    image_aspect_ratio: '3:4',
  }))
}

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value)
}

function problem(field: string, msg: string, type = 'value_error'): ValidationEntry {
  return { type, loc: ['body', field], msg }
}

export function readAiImageConfig(body: unknown): { config: AiImageConfig } | { problems: ValidationEntry[] } {
  if (!isObject(body)) return { problems: [{ type: 'model_type', loc: ['body'], msg: '请求内容必须是 JSON 对象' }] }
  const problems: ValidationEntry[] = []
  if (!['jpg', 'png'].includes(body.output_format as string)) problems.push(problem('output_format', '导出格式必须是 jpg 或 png'))
  const size = body.max_file_size_mb
  if (size !== null && size !== undefined && (typeof size !== 'number' || !Number.isFinite(size) || size < 0.1 || size > 1024)) {
    problems.push(problem('max_file_size_mb', '最大文件大小必须在 0.1 到 1024 MB 之间'))
  }
  if (![4, 6, 9].includes(body.image_count as number)) problems.push(problem('image_count', '生成张数必须是 4、6 或 9'))
  if (!['3:4', '1:1'].includes(body.image_aspect_ratio as string)) problems.push(problem('image_aspect_ratio', '图片比例必须是 3:4 或 1:1'))
  if (problems.length > 0) return { problems }
  return {
    config: {
      output_format: body.output_format as AiImageConfig['output_format'],
      max_file_size_mb: (size as number | null | undefined) ?? null,
      image_count: body.image_count as number,
      image_aspect_ratio: body.image_aspect_ratio as AiImageConfig['image_aspect_ratio'],
    },
  }
}

/** The operator, or a user space with AI generation switched on. */
function mayUseAiImages(state: SimState, request: FastifyRequest, reply: FastifyReply): boolean {
  const { user } = callerOf(request)
  if (user.role === 'admin' || gatesFor(state, user.id).ai_generation_enabled) return true
  void reply.code(403).send({ detail: { message: 'AI 生图未对当前用户开放' } })
  return false
}

interface TemplateForm {
  fields: Record<string, string>
  pictures: Partial<Record<'scene_image' | 'character_reference', { data: Buffer; type: string }>>
}

class FormProblem extends Error {
  constructor(
    readonly status: number,
    message: string,
  ) {
    super(message)
  }
}

async function readPicture(part: MultipartFile): Promise<{ data: Buffer; type: string }> {
  const data = await part.toBuffer()
  if (part.file.truncated) throw new FormProblem(413, `图片过大：${part.filename}`)
  if (!PICTURE_TYPES[part.mimetype]) throw new FormProblem(422, `请上传图片文件：${part.filename}`)
  return { data, type: part.mimetype }
}

async function readTemplateForm(request: FastifyRequest): Promise<TemplateForm> {
  if (!request.isMultipart()) throw new FormProblem(400, '请使用 multipart/form-data 提交模板')
  const form: TemplateForm = { fields: {}, pictures: {} }
  for await (const part of request.parts()) {
    if (part.type === 'file') {
      if (part.fieldname === 'scene_image' || part.fieldname === 'character_reference')
        form.pictures[part.fieldname] = await readPicture(part)
      else part.file.resume()
    } else if (typeof part.value === 'string') {
      form.fields[part.fieldname] = part.value
    }
  }
  return form
}

/** The template's fields after the form, or the first thing wrong with it. */
function applyForm(form: TemplateForm, before: SimAiTemplate | null): Omit<SimAiTemplate, 'id'> {
  const name = (form.fields.name ?? before?.name ?? '').trim()
  if (!name) throw new FormProblem(422, '请填写模板名称')
  if (name.length > NAME_MAX) throw new FormProblem(422, `模板名称不能超过 ${NAME_MAX} 个字`)
  const source = (field: 'scene_source' | 'character_source') => {
    const value = form.fields[field] ?? before?.[field] ?? 'reference'
    if (!(SOURCES as readonly string[]).includes(value)) throw new FormProblem(422, `${field} 必须是 reference 或 generated`)
    return value as SimAiTemplate['scene_source']
  }
  const scene_source = source('scene_source')
  const character_source = source('character_source')
  if (scene_source === 'generated' && character_source === 'generated') throw new FormProblem(422, '场景和人物不能同时选择 AI 生成')
  const enabledText = form.fields.enabled
  if (enabledText !== undefined && enabledText !== 'true' && enabledText !== 'false')
    throw new FormProblem(422, 'enabled 必须是 true 或 false')
  // A reference slot needs a picture: a new one, or the one already stored.
  if (scene_source === 'reference' && !form.pictures.scene_image && !before?.preview_path)
    throw new FormProblem(422, '场景来源为参考图时需要上传场景图')
  if (character_source === 'reference' && !form.pictures.character_reference && !before?.character_reference_path) {
    throw new FormProblem(422, '人物来源为参考图时需要上传角色参考图')
  }
  return {
    name,
    enabled: enabledText === undefined ? (before?.enabled ?? true) : enabledText === 'true',
    is_system: before?.is_system ?? false,
    preview_path: scene_source === 'generated' ? '' : (before?.preview_path ?? ''),
    character_reference_path: character_source === 'generated' ? '' : (before?.character_reference_path ?? ''),
    prompt: before?.prompt ?? '',
    scene_source,
    character_source,
  }
}

async function removePicture(state: SimState, serverPath: string): Promise<void> {
  const file = serverPath ? resolveDataPath(state, serverPath) : null
  if (file) await rm(file, { force: true })
}

/** Writes the new pictures under fresh names and removes the ones they replace or that were dropped. */
async function storePictures(
  state: SimState,
  id: string,
  form: TemplateForm,
  next: SimAiTemplate,
  before: SimAiTemplate | null,
): Promise<void> {
  const slots = [
    ['scene_image', 'preview_path', 'scene'],
    ['character_reference', 'character_reference_path', 'character'],
  ] as const
  for (const [field, pathField, label] of slots) {
    const picture = form.pictures[field]
    if (picture) {
      const serverPath = `ai-templates/${id}-${label}-${randomUUID().slice(0, 8)}.${PICTURE_TYPES[picture.type]}`
      const file = resolveDataPath(state, serverPath)!
      await mkdir(dirname(file), { recursive: true })
      await writeFile(file, picture.data)
      next[pathField] = serverPath
    }
    if (before?.[pathField] && before[pathField] !== next[pathField]) await removePicture(state, before[pathField])
  }
}

function answerProblem(reply: FastifyReply, failure: unknown): FastifyReply {
  if (failure instanceof FormProblem) return reply.code(failure.status).send({ detail: failure.message })
  throw failure
}

export const aiImageSettingsRoutes: FastifyPluginAsync<{ state: SimState }> = async (app, { state }) => {
  await app.register(multipart, { limits: { fileSize: PICTURE_MAX_BYTES, files: 2, fields: 16, fieldSize: 4096 } })

  app.get('/config/ai-image', async (request, reply) => {
    if (!mayUseAiImages(state, request, reply)) return reply
    return { config: { ...aiImageConfigOf(state) }, effective: { ...aiImageConfigOf(state) } }
  })

  app.put('/config/ai-image', async (request, reply) => {
    if (!mayUseAiImages(state, request, reply)) return reply
    const read = readAiImageConfig(request.body)
    if ('problems' in read) return reply.code(422).send({ detail: read.problems })
    Object.assign(aiImageConfigOf(state), read.config)
    return { config: { ...aiImageConfigOf(state) }, effective: { ...aiImageConfigOf(state) } }
  })

  app.post('/ai-image/templates', async (request, reply) => {
    if (!mayUseAiImages(state, request, reply)) return reply
    try {
      const form = await readTemplateForm(request)
      const id = `tpl-${randomUUID().slice(0, 8)}`
      const template: SimAiTemplate = { id, ...applyForm(form, null) }
      await storePictures(state, id, form, template, null)
      aiTemplatesOf(state).push(template)
      return reply.code(201).send({ template })
    } catch (failure) {
      return answerProblem(reply, failure)
    }
  })

  // Ids arrive percent-encoded and are decoded by the router.
  app.put<{ Params: { id: string } }>('/ai-image/templates/:id', async (request, reply) => {
    if (!mayUseAiImages(state, request, reply)) return reply
    const list = aiTemplatesOf(state)
    const index = list.findIndex((template) => template.id === request.params.id)
    if (index < 0) return reply.code(404).send({ detail: `模板 ${request.params.id.slice(0, 100)} 不存在` })
    try {
      const form = await readTemplateForm(request)
      const before = list[index]
      const template: SimAiTemplate = { id: before.id, ...applyForm(form, before) }
      await storePictures(state, before.id, form, template, before)
      list[index] = template
      return { template }
    } catch (failure) {
      return answerProblem(reply, failure)
    }
  })

  app.delete<{ Params: { id: string } }>('/ai-image/templates/:id', async (request, reply) => {
    if (!mayUseAiImages(state, request, reply)) return reply
    const list = aiTemplatesOf(state)
    const index = list.findIndex((template) => template.id === request.params.id)
    if (index < 0) return reply.code(404).send({ detail: `模板 ${request.params.id.slice(0, 100)} 不存在` })
    if (list[index].is_system) return reply.code(403).send({ detail: '系统内置模板不能删除' })
    const [removed] = list.splice(index, 1)
    await removePicture(state, removed.preview_path)
    await removePicture(state, removed.character_reference_path)
    return { ok: true }
  })
}
