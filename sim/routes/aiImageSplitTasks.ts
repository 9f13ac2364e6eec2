// Stand-alone AI variation tasks: the product picture goes in, and for each chosen template the
// sim "generates" two pictures from it at once (tinted and framed by the template), stored under
// the data folder so the signed preview link serves them.
import multipart from '@fastify/multipart'
import sharp from 'sharp'
import type { FastifyPluginAsync } from 'fastify'
import { randomBytes } from 'node:crypto'
import { mkdir } from 'node:fs/promises'
import { join } from 'node:path'
import { dataDirOf, serverPathOf } from '../dataDir'
import type { SimState } from '../state'
import { aiTemplatesOf } from './aiImageTemplates'

const MAX_PICTURE_BYTES = 32 * 1024 * 1024
const MAX_TEXT_FIELD = 2000
const MAX_TEMPLATES = 8
const PICTURES_PER_TEMPLATE = 2

interface SplitForm {
  picture: Buffer | null
  fields: Record<string, string>
}

function hueOf(seed: string): number {
  let hue = 0
  for (const char of seed) hue = (hue * 31 + char.charCodeAt(0)) % 360
  return hue
}

async function generate(picture: Buffer, templateId: string, variant: number, file: string): Promise<void> {
  const hue = (hueOf(templateId) + variant * 40) % 360
  const frame = Buffer.from(
    `<svg xmlns="http://www.w3.org/2000/svg" width="768" height="1024">` +
      `<rect x="12" y="12" width="744" height="1000" rx="24" fill="none" stroke="hsl(${hue},70%,50%)" stroke-width="24"/></svg>`,
  )
  await sharp(picture)
    .rotate()
    .resize(768, 1024, { fit: 'cover' })
    .modulate({ hue, saturation: 1.2 })
    .composite([{ input: frame }])
    .jpeg({ quality: 85 })
    .toFile(file)
}

export const aiImageSplitTaskRoutes: FastifyPluginAsync<{ state: SimState }> = async (app, { state }) => {
  await app.register(multipart, { limits: { fileSize: MAX_PICTURE_BYTES, files: 1, fields: 10, fieldSize: MAX_TEXT_FIELD * 4 } })

  app.post('/ai-image/split-tasks', async (request, reply) => {
    if (!request.isMultipart()) return reply.code(400).send({ detail: '请使用 multipart/form-data 提交' })
    const form: SplitForm = { picture: null, fields: {} }
    for await (const part of request.parts()) {
      if (part.type === 'file') {
        const bytes = await part.toBuffer()
        if (part.fieldname === 'product_image') form.picture = bytes
      } else {
        form.fields[part.fieldname] = String(part.value ?? '')
      }
    }
    if (!form.picture || form.picture.length === 0) return reply.code(422).send({ detail: '缺少商品图片' })
    const known = new Set(
      aiTemplatesOf(state)
        .filter((template) => template.enabled !== false)
        .map((template) => template.id),
    )
    const ids = (form.fields.template_ids ?? '')
      .split(',')
      .map((id) => id.trim())
      .filter(Boolean)
    if (ids.length === 0) return reply.code(422).send({ detail: '请选择至少一个裂变模板' })
    if (ids.length > MAX_TEMPLATES) return reply.code(422).send({ detail: `一次最多选择 ${MAX_TEMPLATES} 个模板` })
    const unknown = ids.find((id) => !known.has(id))
    if (unknown) return reply.code(422).send({ detail: `模板不存在或已停用：${unknown}` })
    if ((form.fields.requirement ?? '').length > MAX_TEXT_FIELD)
      return reply.code(422).send({ detail: `提示参数最多 ${MAX_TEXT_FIELD} 字` })
    if (
      !(await sharp(form.picture)
        .metadata()
        .then(
          (meta) => Boolean(meta.format),
          () => false,
        ))
    ) {
      return reply.code(422).send({ detail: '商品图片无法识别' })
    }

    const id = `ai-${Date.now().toString(36)}-${randomBytes(3).toString('hex')}`
    const folder = join(dataDirOf(state), 'ai-split', id)
    await mkdir(folder, { recursive: true })
    const outputPaths: string[] = []
    for (const templateId of ids) {
      for (let variant = 1; variant <= PICTURES_PER_TEMPLATE; variant += 1) {
        const file = join(folder, `${templateId}-${variant}.jpg`)
        await generate(form.picture, templateId, variant, file)
        outputPaths.push(serverPathOf(state, file))
      }
    }
    return {
      task: {
        id,
        name: form.fields.name || 'AI生图',
        status: 'completed',
        template_ids: ids,
        size: form.fields.size || 'auto',
        quality: form.fields.quality || 'high',
        output_paths: outputPaths,
      },
    }
  })
}
