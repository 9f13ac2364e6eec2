// File upload and signed preview links. Picture and video elements cannot send a credential,
// so previews are authorised by a short-lived HMAC signature in the query instead.
import multipart from '@fastify/multipart'
import type { FastifyPluginAsync } from 'fastify'
import { createHmac, randomBytes, randomUUID, timingSafeEqual } from 'node:crypto'
import { createReadStream, createWriteStream } from 'node:fs'
import { mkdir, stat } from 'node:fs/promises'
import { basename, extname, join } from 'node:path'
import { pipeline } from 'node:stream/promises'
import { dataDirOf, resolveDataPath, serverPathOf } from '../dataDir'
import type { SimState } from '../state'

export const PREVIEW_LIFETIME_SECONDS = 600
const MAX_UPLOAD_BYTES = 512 * 1024 * 1024

const CONTENT_TYPES: Record<string, string> = {
  '.png': 'image/png',
  '.jpg': 'image/jpeg',
  '.jpeg': 'image/jpeg',
  '.webp': 'image/webp',
  '.gif': 'image/gif',
  '.svg': 'image/svg+xml',
  '.mp4': 'video/mp4',
  '.mov': 'video/quicktime',
  '.webm': 'video/webm',
  '.txt': 'text/plain; charset=utf-8',
  '.json': 'application/json',
  '.zip': 'application/zip',
}

function signingKey(state: SimState): Buffer {
  return state.resource('preview-signing-key', () => randomBytes(32))
}

export function previewSignature(state: SimState, path: string, exp: number): string {
  return createHmac('sha256', signingKey(state)).update(`${path}\n${exp}`).digest('hex')
}

export function verifyPreviewSignature(state: SimState, path: string, sig: string, exp: number): boolean {
  if (!Number.isInteger(exp) || exp < Math.floor(Date.now() / 1000)) return false
  const expected = Buffer.from(previewSignature(state, path, exp), 'hex')
  const given = Buffer.from(/^[0-9a-f]{64}$/.test(sig) ? sig : '', 'hex')
  return given.length === expected.length && timingSafeEqual(given, expected)
}

// eslint-disable-next-line no-control-regex -- control characters never reach a stored name
const UNSAFE_IN_NAME = /[\u0000-\u001f<>:"|?*]/g

/** A stored name that keeps the original's readable part but cannot leave its folder. */
function storedName(original: string): string {
  const cleaned = basename(original.replace(/\\/g, '/')).replace(UNSAFE_IN_NAME, '_').trim()
  return cleaned && cleaned !== '.' && cleaned !== '..' ? cleaned : 'file'
}

export const fileRoutes: FastifyPluginAsync<{ state: SimState }> = async (app, { state }) => {
  await app.register(multipart, { limits: { fileSize: MAX_UPLOAD_BYTES, files: 200 } })

  app.post('/files/upload', async (request, reply) => {
    if (!request.isMultipart()) return reply.code(400).send({ detail: '请使用 multipart/form-data 上传文件' })
    const folder = join(dataDirOf(state), 'uploads', randomUUID())
    await mkdir(folder, { recursive: true })
    const files: { name: string; path: string; size: number; content_type: string }[] = []
    const used = new Set<string>()
    for await (const part of request.files()) {
      if (part.fieldname !== 'files') {
        part.file.resume()
        continue
      }
      let name = storedName(part.filename)
      for (let n = 1; used.has(name); n += 1) name = `${basename(name, extname(name))}-${n}${extname(name)}`
      used.add(name)
      const target = join(folder, name)
      await pipeline(part.file, createWriteStream(target))
      if (part.file.truncated) return reply.code(413).send({ detail: `文件过大：${part.filename}` })
      files.push({ name, path: serverPathOf(state, target), size: (await stat(target)).size, content_type: part.mimetype })
    }
    if (files.length === 0) return reply.code(422).send({ detail: [{ loc: ['body', 'files'], msg: 'Field required', type: 'missing' }] })
    return { files }
  })

  app.post('/files/preview-urls', async (request, reply) => {
    const paths = request.body
    if (!Array.isArray(paths) || !paths.every((path) => typeof path === 'string')) {
      return reply.code(422).send({ detail: [{ loc: ['body'], msg: 'Input should be a valid list of strings', type: 'list_type' }] })
    }
    const exp = Math.floor(Date.now() / 1000) + PREVIEW_LIFETIME_SECONDS
    const urls = paths
      .filter((path) => resolveDataPath(state, path) !== null)
      .map((path) => ({ path, sig: previewSignature(state, path, exp), exp }))
    return { urls }
  })

  app.get<{ Querystring: { path?: string; sig?: string; exp?: string } }>('/files/preview', async (request, reply) => {
    const { path = '', sig = '', exp = '' } = request.query
    if (!verifyPreviewSignature(state, path, sig, Number(exp))) {
      return reply.code(403).send({ detail: '预览链接无效或已过期' })
    }
    const absolute = resolveDataPath(state, path)
    const info = absolute ? await stat(absolute).catch(() => null) : null
    if (!absolute || !info?.isFile()) return reply.code(404).send({ detail: '文件不存在' })
    return reply
      .header('Content-Type', CONTENT_TYPES[extname(absolute).toLowerCase()] ?? 'application/octet-stream')
      .header('Content-Length', info.size)
      .header('Cache-Control', 'private, max-age=300')
      .send(createReadStream(absolute))
  })
}
