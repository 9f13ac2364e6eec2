// Processing over real HTTP: configuration, and jobs that leave real result files.
import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import sharp from 'sharp'
import { WebSocket } from 'ws'
import { startSim, type RunningSim } from '../server'
import { simCall } from '../testing'
import { resolveDataPath } from '../dataDir'

let sim: RunningSim
const OPERATOR = () => ({ 'X-Kovra-Token': sim.state.operatorToken })
const SHOP_A = { Authorization: 'Bearer dev_demo_a1' }

beforeAll(async () => {
  sim = await startSim({ port: 0, seed: 'demo', testControls: true, speed: 50 })
})
afterAll(() => sim.close())

const call = (who: Record<string, string>, method: string, path: string, body?: unknown) => simCall(sim, who, method, path, body)

/** Uploads a picture of the given size with a red left half, so a flip is visible. */
async function upload(name: string, width: number, height: number, who: Record<string, string> = OPERATOR()): Promise<string> {
  const half = await sharp({ create: { width: Math.floor(width / 2), height, channels: 3, background: '#ff0000' } })
    .png()
    .toBuffer()
  const bytes = await sharp({ create: { width, height, channels: 3, background: '#0000ff' } })
    .composite([{ input: half, left: 0, top: 0 }])
    .jpeg()
    .toBuffer()
  const form = new FormData()
  form.append('files', new Blob([new Uint8Array(bytes)], { type: 'image/jpeg' }), name)
  const response = await fetch(`${sim.url}/files/upload`, { method: 'POST', headers: who, body: form })
  return ((await response.json()) as { files: Array<{ path: string }> }).files[0].path
}

async function finished(id: string, who: Record<string, string> = OPERATOR()): Promise<any> {
  for (const end = Date.now() + 8000; Date.now() < end;) {
    const { body } = await call(who, 'GET', `/processing/jobs/${id}`)
    if (body.status !== 'queued' && body.status !== 'processing') return body
    await new Promise((resolve) => setTimeout(resolve, 20))
  }
  throw new Error('job did not end')
}

const job = (fields: Record<string, unknown>) => ({
  platform: 'qn',
  crop_priority: 'top',
  watermark: '',
  flip: false,
  transparent_bg: false,
  slideshow: false,
  smart_sort: false,
  ...fields,
})

describe('/config/processing', () => {
  it('answers the configuration, stores a whole record from the operator and refuses bad or foreign writes', async () => {
    const { body } = await call(OPERATOR(), 'GET', '/config/processing')
    expect(body.config).toMatchObject({ target_width: 1440, target_height: 1920, min_scene_count: 6, smart_crop_enabled: true })

    const changed = { ...body.config, target_width: 600, target_height: 800, min_scene_count: 0 }
    expect((await call(SHOP_A, 'PUT', '/config/processing', changed)).status).toBe(403)
    const refused = await call(OPERATOR(), 'PUT', '/config/processing', { ...changed, target_width: 'wide', smart_crop_enabled: 'yes' })
    expect(refused.status).toBe(422)
    expect(refused.body.detail.map((entry: { loc: string[] }) => entry.loc[1])).toEqual(['target_width', 'smart_crop_enabled'])

    const saved = await call(OPERATOR(), 'PUT', '/config/processing', changed)
    expect(saved.body.config).toEqual(changed)
    expect((await call(SHOP_A, 'GET', '/config/processing')).body.config).toEqual(changed)
  })

  it('offers crop priorities and watermarks', async () => {
    const { body } = await call(SHOP_A, 'GET', '/processing/options')
    expect(body.crop_priorities.map((entry: { value: string }) => entry.value)).toEqual(['top', 'nose', 'center', 'bottom'])
    expect(body.watermarks[0]).toEqual({ label: '无水印', value: '' })
  })
})

describe('/processing/jobs', () => {
  it('moves a job queued → processing → completed with pictures cropped to the target size', async () => {
    await call(OPERATOR(), 'PUT', '/config/processing', {
      ...(await call(OPERATOR(), 'GET', '/config/processing')).body.config,
      target_width: 300,
      target_height: 400,
    })
    const picture = await upload('模特正面.jpg', 900, 600)
    const socket = new WebSocket(`${sim.url.replace('http', 'ws')}/ws/events`, ['kovra', `kovra-token.${sim.state.operatorToken}`])
    const statuses: string[] = []
    socket.on('message', (data) => {
      const event = JSON.parse(String(data))
      if (event.type === 'processing.updated') statuses.push(event.payload.job.status)
    })
    await new Promise((resolve) => socket.once('open', resolve))

    const created = await call(
      OPERATOR(),
      'POST',
      '/processing/jobs',
      job({ source_paths: [picture, 'https://img.example.com/look.jpg'], flip: true }),
    )
    expect(created.status).toBe(201)
    expect(created.body).toMatchObject({
      status: 'queued',
      platform: 'qn',
      completed_at: null,
      request: { source_paths: [picture, 'https://img.example.com/look.jpg'] },
    })
    const done = await finished(created.body.id)
    socket.close()

    expect(statuses).toEqual(['processing', 'completed'])
    expect(done.result).toMatchObject({ success: true, videos: [] })
    expect(done.result.images).toHaveLength(2)
    expect(done.result.vertical_image).toBe(done.result.images[0])
    for (const path of done.result.images) {
      const meta = await sharp(resolveDataPath(sim.state, path)!).metadata()
      expect([meta.width, meta.height, meta.format]).toEqual([300, 400, 'jpeg'])
    }
    // Flipped: the red half of the source is now on the right.
    const { data } = await sharp(resolveDataPath(sim.state, done.result.images[0])!).raw().toBuffer({ resolveWithObject: true })
    const right = (300 - 1) * 3
    expect([data[right], data[right + 2]]).toEqual([
      expect.toSatisfy((red: number) => red > 200),
      expect.toSatisfy((blue: number) => blue < 60),
    ])
  })

  it('ends a job without any usable material as failed', async () => {
    const created = await call(OPERATOR(), 'POST', '/processing/jobs', job({ source_paths: ['uploads/none/missing.jpg'] }))
    const done = await finished(created.body.id)
    expect(done).toMatchObject({ status: 'failed', result: { success: false, images: [] } })
  })

  it.each([
    ['no sources', { source_paths: [] }, 'source_paths'],
    ['an unknown platform', { platform: 'xx', source_paths: ['a.jpg'] }, 'platform'],
    ['an unknown watermark', { watermark: 'gold', source_paths: ['a.jpg'] }, 'watermark'],
  ])('refuses a job with %s', async (_case, fields, field) => {
    const answer = await call(OPERATOR(), 'POST', '/processing/jobs', job(fields))
    expect(answer.status).toBe(422)
    expect(answer.body.detail.map((entry: { loc: string[] }) => entry.loc[1])).toEqual([field])
  })

  it('shows a job only to its owner and the operator', async () => {
    const picture = await upload('a.jpg', 100, 100, SHOP_A)
    const created = await call(SHOP_A, 'POST', '/processing/jobs', job({ source_paths: [picture] }))
    expect((await call(SHOP_A, 'GET', `/processing/jobs/${created.body.id}`)).status).toBe(200)
    expect((await call(OPERATOR(), 'GET', `/processing/jobs/${created.body.id}`)).status).toBe(200)
    expect((await call({ Authorization: 'Bearer dev_demo_b1' }, 'GET', `/processing/jobs/${created.body.id}`)).status).toBe(404)
    await finished(created.body.id, SHOP_A)
  })
})
