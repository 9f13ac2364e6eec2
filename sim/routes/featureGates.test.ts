// @vitest-environment node
import { afterAll, beforeAll, expect, it } from 'vitest'
import { startSim, type RunningSim } from '../server'
import { simCall } from '../testing'

const OPERATOR = 'op-sim-gates'
let sim: RunningSim

beforeAll(async () => {
  sim = await startSim({ port: 0, seed: 'empty', token: OPERATOR })
  sim.state.addUser({ id: 'u 1', name: 'A', role: 'user' })
  sim.state.addDevice({ id: 'd1', name: 'A1', user_id: 'u 1', token: 'dev-u1' })
})
afterAll(() => sim.close())

const gates = (dy: boolean) => ({
  ai_generation_enabled: true,
  material_processing_enabled: false,
  short_video_enabled: true,
  platforms: { qn: true, pdd: true, dy },
})

const call = (path: string, credential: Record<string, string>, method = 'GET', body?: unknown) =>
  simCall(sim, credential, method, path, body)

const operator = { 'X-Kovra-Token': OPERATOR }
const device = { Authorization: 'Bearer dev-u1' }
const userPath = `/config/customer-feature-gates/users/${encodeURIComponent('u 1')}`

it('answers each caller the switches in force for its space', async () => {
  expect((await call('/config/customer-feature-gates', operator, 'PUT', gates(true))).body).toEqual({ config: gates(true) })
  expect((await call('/config/customer-feature-gates', device)).body).toEqual({ config: gates(true) })

  expect((await call(userPath, operator, 'PUT', gates(false))).body).toEqual({ config: gates(false), overridden: true })
  expect((await call('/config/customer-feature-gates', device)).body).toEqual({ config: gates(false) })
  expect((await call('/config/customer-feature-gates', operator)).body).toEqual({ config: gates(true) })

  expect((await call(userPath, operator, 'DELETE')).body).toEqual({ config: gates(true), overridden: false })
  expect((await call('/config/customer-feature-gates', device)).body).toEqual({ config: gates(true) })
})

it('refuses changes from other users and malformed records', async () => {
  expect(await call('/config/customer-feature-gates', device, 'PUT', gates(true))).toEqual({
    status: 403,
    body: { detail: { message: '仅管理员可执行此操作' } },
  })
  const invalid = await call('/config/customer-feature-gates', operator, 'PUT', { ...gates(true), platforms: { qn: 'yes' } })
  expect(invalid.status).toBe(422)
  expect(invalid.body.detail.map((entry: { loc: string[] }) => entry.loc.join('.'))).toEqual([
    'body.platforms.qn',
    'body.platforms.pdd',
    'body.platforms.dy',
  ])
})
