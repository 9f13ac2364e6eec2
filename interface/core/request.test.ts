import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import { adoptConnection, reloadCurrentConnection } from './connection'
import {
  ApiError,
  apiRequest,
  apiUrl,
  credentialHeaders,
  errorMessageOf,
  jsonPut,
  realtimeSubprotocols,
  realtimeUrl,
  requestWith,
} from './request'
import { type RunningSim } from '../testing/sim'
import { SHOP_A_DEVICE, SHOP_B_DEVICE, startSpacesSim } from '../testing/spacesSim'
import { simControl } from '../testing/simControl'

const OPERATOR = 'op-token-request'
let sim: RunningSim

beforeAll(async () => {
  sim = await startSpacesSim({ token: OPERATOR })
})
afterAll(async () => {
  reloadCurrentConnection()
  await sim.close()
})

const operator = () => ({ baseUrl: sim.url, authMode: 'admin' as const, token: OPERATOR })

describe('addresses and credentials', () => {
  it.each([
    ['http://h:1', 'server/info', 'http://h:1/server/info'],
    [' http://h:1/base// ', '/tasks?page=2', 'http://h:1/base/tasks?page=2'],
  ])('apiUrl(%j, %j)', (baseUrl, path, expected) => {
    expect(apiUrl({ baseUrl }, path)).toBe(expected)
  })

  it.each([
    ['https://kovra.example/prefix/', 'wss://kovra.example/prefix/ws/events'],
    ['http://127.0.0.1:38110', 'ws://127.0.0.1:38110/ws/events'],
  ])('realtimeUrl on %s', (baseUrl, expected) => {
    adoptConnection({ baseUrl })
    expect(realtimeUrl('/ws/events')).toBe(expected)
  })

  it.each([
    [
      'device with credential',
      { authMode: 'device', deviceToken: ' d1 ', token: 't' },
      { Authorization: 'Bearer d1' },
      ['kovra', 'kovra-device.d1'],
    ],
    ['operator with token', { authMode: 'admin', token: ' t1 ', deviceToken: 'd' }, { 'X-Kovra-Token': 't1' }, ['kovra', 'kovra-token.t1']],
    ['device without credential', { authMode: 'device', token: 't' }, {}, []],
    ['operator without token', { authMode: 'admin', deviceToken: 'd' }, {}, []],
  ] as const)('%s', (_name, connection, headers, protocols) => {
    expect(credentialHeaders(connection)).toEqual(headers)
    expect(realtimeSubprotocols(connection)).toEqual(protocols)
  })

  it.each([
    ['a text', '  boom ', '  boom '],
    ['a blank text', '  ', 'fallback'],
    ['an object with a message', { message: 'from object' }, 'from object'],
    ['an object with a blank message', { message: '' }, 'fallback'],
    ['a list', [{ msg: 'x' }], 'fallback'],
    ['nothing', null, 'fallback'],
  ])('errorMessageOf %s', (_name, value, expected) => {
    expect(errorMessageOf(value, 'fallback')).toBe(expected)
  })
})

describe('requests against the server', () => {
  it('decodes a JSON answer with the credential attached', async () => {
    await expect(requestWith(operator(), '/auth/me')).resolves.toMatchObject({ user: { id: 'admin', role: 'admin' } })
  })

  it('keeps the caller’s own Authorization header instead of the device credential', async () => {
    const deviceA1 = { baseUrl: sim.url, authMode: 'device' as const, deviceToken: SHOP_A_DEVICE }
    const me = await requestWith<{ user: { id: string } }>(deviceA1, '/auth/me', {
      headers: { authorization: `Bearer ${SHOP_B_DEVICE}` },
    })
    expect(me.user.id).toBe('u-shop-b')
  })

  it('sends the current connection with apiRequest, and PUTs JSON with jsonPut', async () => {
    adoptConnection(operator())
    const gates = {
      ai_generation_enabled: true,
      material_processing_enabled: false,
      short_video_enabled: true,
      platforms: { qn: true, pdd: true, dy: true },
    }
    await expect(apiRequest('/config/customer-feature-gates', jsonPut(gates))).resolves.toEqual({ config: gates })
    await apiRequest('/config/customer-feature-gates', jsonPut({ ...gates, material_processing_enabled: true }))
  })

  it('answers nothing for 204', async () => {
    await expect(requestWith(operator(), '/__sim/client-update', jsonPut({ mode: 'none' }))).resolves.toBeUndefined()
  })

  it.each([
    ['a text detail', { status: 409, body: { detail: '任务正在运行' } }, '任务正在运行', '任务正在运行'],
    [
      'a detail object with a message',
      { status: 403, body: { detail: { message: '无权限', code: 7 } } },
      '无权限',
      { message: '无权限', code: 7 },
    ],
    [
      'a validation list',
      { status: 422, body: { detail: [{ loc: ['body', 'title'], msg: 'Field required' }] } },
      'Unprocessable Entity',
      [{ loc: ['body', 'title'], msg: 'Field required' }],
    ],
    ['a body without detail', { status: 500, body: { error: 'x' } }, 'Internal Server Error', { error: 'x' }],
    ['a null detail', { status: 500, body: { detail: null, message: 'from body' } }, 'from body', { detail: null, message: 'from body' }],
    ['a body that is not JSON', { status: 502, text: '<html>bad gateway</html>' }, 'Bad Gateway', 'Bad Gateway'],
    [
      'no status text and no JSON',
      { status: 599, statusText: '', text: 'oops' },
      'Request failed with status 599',
      'Request failed with status 599',
    ],
  ])('raises ApiError for %s', async (_name, failure, message, detail) => {
    await simControl(sim, 'fail-next', { ...failure, path: '/worker/status' })
    const error = await requestWith(operator(), '/worker/status').catch((caught: unknown) => caught)
    expect(error).toBeInstanceOf(ApiError)
    expect(error).toMatchObject({ name: 'ApiError', message, status: failure.status, detail })
  })

  it('raises the server’s refusal of a wrong credential as 401', async () => {
    const error = await requestWith({ baseUrl: sim.url, token: 'wrong' }, '/auth/me').catch((caught: unknown) => caught)
    expect(error).toMatchObject({ status: 401, message: 'KOVRA token missing or invalid' })
  })

  it('fails with the network error, not ApiError, when nothing listens', async () => {
    const closed = await startSpacesSim()
    await closed.close()
    const error = await requestWith({ baseUrl: closed.url, token: 't' }, '/health').catch((caught: unknown) => caught)
    expect(error).toBeInstanceOf(Error)
    expect(error).not.toBeInstanceOf(ApiError)
  })

  it('can be aborted', async () => {
    const controller = new AbortController()
    controller.abort()
    const error = await requestWith(operator(), '/auth/me', { signal: controller.signal }).catch((caught: unknown) => caught)
    expect((error as Error).name).toBe('AbortError')
  })
})
