// @vitest-environment node
import { afterAll, beforeAll, expect, it } from 'vitest'
import sharp from 'sharp'
import { startSim, type RunningSim } from '../server'

const OPERATOR = 'op-sim-split'
let sim: RunningSim
let picture: Uint8Array<ArrayBuffer>

beforeAll(async () => {
  sim = await startSim({ port: 0, seed: 'empty', token: OPERATOR })
  picture = new Uint8Array(
    await sharp({ create: { width: 64, height: 48, channels: 3, background: '#3366cc' } })
      .png()
      .toBuffer(),
  )
})
afterAll(() => sim.close())

const operator = { 'X-Kovra-Token': OPERATOR }

function splitForm(fields: { picture?: Uint8Array<ArrayBuffer> | null; templates?: string }): FormData {
  const form = new FormData()
  if (fields.picture !== null) form.append('product_image', new Blob([fields.picture ?? picture], { type: 'image/png' }), 'product.png')
  form.append('template_ids', fields.templates ?? 'tpl-street,sys-auto')
  for (const [name, value] of Object.entries({ requirement: '', size: 'auto', quality: 'high', name: 'AI生图' })) form.append(name, value)
  return form
}

it('answers a finished task whose output paths the signed preview link serves as pictures', async () => {
  const response = await fetch(`${sim.url}/ai-image/split-tasks`, { method: 'POST', headers: operator, body: splitForm({}) })
  expect(response.status).toBe(200)
  const { task } = await response.json()
  expect(task.id).toBeTruthy()
  expect(task.output_paths).toHaveLength(4)
  const signed = await fetch(`${sim.url}/files/preview-urls`, {
    method: 'POST',
    headers: { ...operator, 'Content-Type': 'application/json' },
    body: JSON.stringify(task.output_paths),
  }).then((answer) => answer.json())
  const { path, sig, exp } = signed.urls[0]
  const preview = await fetch(`${sim.url}/files/preview?${new URLSearchParams({ path, sig, exp: String(exp) })}`)
  expect(preview.headers.get('content-type')).toBe('image/jpeg')
  expect((await sharp(Buffer.from(await preview.arrayBuffer())).metadata()).width).toBe(768)
})

it.each([
  ['no picture', { picture: null }, '缺少商品图片'],
  ['no template', { templates: ' , ' }, '请选择至少一个裂变模板'],
  ['a disabled template', { templates: 'tpl-retired' }, '模板不存在或已停用：tpl-retired'],
  ['a file that is no picture', { picture: new TextEncoder().encode('not a picture') }, '商品图片无法识别'],
])('refuses %s with a clear message', async (_case, fields, detail) => {
  const response = await fetch(`${sim.url}/ai-image/split-tasks`, { method: 'POST', headers: operator, body: splitForm(fields) })
  expect(response.status).toBe(422)
  expect((await response.json()).detail).toBe(detail)
})
