// happy-dom's fetch cannot abort while its CORS preflight is pending; a browser can. These tests
// need the abort, so this file skips the same-origin emulation.
// @vitest-environment-options {"settings":{"fetch":{"disableSameOriginPolicy":true}}}
import { afterAll, afterEach, beforeAll, describe, expect, it, vi } from 'vitest'
import type { ServerResponse } from 'node:http'
import {
  AnswerTooLargeError,
  LONG_JOB_TIMEOUT_MS,
  MAX_ANSWER_BYTES,
  UNREADABLE_ANSWER,
  isTimeoutError,
  requestWith,
  scaleRequestBounds,
  type RequestOptions,
} from './request'
import { UPLOAD_SILENCE_MS, uploadFilesWatched } from './files'
import { adoptConnection } from './connection'
import { startLoopbackServer, type LoopbackHandler, type LoopbackServer } from '../testing/loopbackServer'
import { startTestSim, type RunningSim } from '../testing/sim'
import { simControl } from '../testing/simControl'

let server: LoopbackServer | null = null
afterEach(async () => {
  await server?.close()
  server = null
})

async function answerWith(handler?: LoopbackHandler): Promise<string> {
  server = await startLoopbackServer(handler)
  return server.url
}

/** Writes `count` chunks of `chunk`, `gapMs` apart, then ends the answer unless told to stall. */
function drip(response: ServerResponse, chunk: string, count: number, gapMs: number, end = true): void {
  let sent = 0
  const timer = setInterval(() => {
    if (response.destroyed) return clearInterval(timer)
    if (sent === count) {
      clearInterval(timer)
      if (end) response.end()
      return
    }
    response.write(chunk)
    sent += 1
  }, gapMs)
}

const failureOf = (promise: Promise<unknown>) =>
  promise.then(
    () => null,
    (error: unknown) => error,
  )

describe('silence bound', () => {
  it.each([
    ['no answer at all', undefined],
    [
      'an answer whose body stops halfway',
      ((_request, response) => {
        response.writeHead(200, { 'content-type': 'application/json' })
        response.write('{"tasks": [')
      }) as LoopbackHandler,
    ],
  ])('gives up on %s with a time-out', async (_name, handler) => {
    const url = await answerWith(handler)
    const started = Date.now()
    const error = await failureOf(requestWith({ baseUrl: url, token: 't' }, '/tasks', { timeoutMs: 300 }))
    expect(isTimeoutError(error)).toBe(true)
    expect((error as Error).message).toContain('请求超时')
    expect(Date.now() - started).toBeLessThan(3000)
  })

  it('never cuts off a slow answer that keeps making progress', async () => {
    const url = await answerWith((_request, response) => {
      response.writeHead(200, { 'content-type': 'application/json' })
      response.write('[')
      // 12 pauses of 100 ms: far longer in total than the 300 ms bound, never silent that long.
      drip(response, ' ', 12, 100)
      setTimeout(() => response.write('1]'), 50)
    })
    await expect(requestWith({ baseUrl: url }, '/slow', { timeoutMs: 300 })).resolves.toEqual([1])
  })

  it('keeps a caller’s abort recognisable as an abort', async () => {
    const url = await answerWith()
    const controller = new AbortController()
    setTimeout(() => controller.abort(), 50)
    const error = await failureOf(requestWith({ baseUrl: url }, '/x', { signal: controller.signal }))
    expect((error as Error).name).toBe('AbortError')
  })
})

describe('size ceiling', () => {
  const MiB = 1024 * 1024
  it.each([
    [
      'declared by its length',
      (response: ServerResponse) => {
        response.writeHead(200, { 'content-type': 'application/json', 'content-length': String(MAX_ANSWER_BYTES + 1) })
        response.write('[')
      },
    ],
    [
      'streamed without a length',
      (response: ServerResponse) => {
        response.writeHead(200, { 'content-type': 'application/json' })
        response.write('["')
        // 33 MiB of one title, sent as fast as the socket takes it.
        drip(response, 'x'.repeat(MiB), 40, 1)
      },
    ],
  ])('refuses an answer larger than the ceiling, %s', async (_name, answer) => {
    const url = await answerWith((_request, response) => answer(response))
    const error = await failureOf(requestWith({ baseUrl: url }, '/tasks'))
    expect(error).toBeInstanceOf(AnswerTooLargeError)
    expect((error as Error).message).toBe('服务端应答超过 32 MiB，已拒绝读取')
  })

  it('reads a failing answer with a huge body as one without JSON', async () => {
    const url = await answerWith((_request, response) => {
      response.writeHead(500, 'Internal Server Error', { 'content-type': 'application/json' })
      response.end(`{"detail":"${'x'.repeat(2 * MiB)}"}`)
    })
    const error = await failureOf(requestWith({ baseUrl: url }, '/tasks'))
    expect(error).toMatchObject({ name: 'ApiError', status: 500, message: 'Internal Server Error' })
  })
})

describe('watched upload', () => {
  it('gives up when the server takes the body and never answers', async () => {
    const url = await answerWith((request) => request.resume())
    adoptConnection({ baseUrl: url, token: 't' })
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] })
    try {
      const form = new FormData()
      form.append('files', new Blob(['pixels']), 'a.png')
      const upload = failureOf(uploadFilesWatched(form))
      await vi.advanceTimersByTimeAsync(UPLOAD_SILENCE_MS)
      expect(isTimeoutError(await upload)).toBe(true)
    } finally {
      vi.useRealTimers()
    }
  })
})

describe('total bound, against a sim that drips its answers', () => {
  const TOKEN = 'op-bounds'
  let sim: RunningSim
  beforeAll(async () => {
    sim = await startTestSim({ seed: 'empty', token: TOKEN })
  })
  afterEach(async () => {
    scaleRequestBounds(1)
    await simControl(sim, 'faults', undefined, 'DELETE')
  })
  afterAll(async () => {
    sim.app.server.closeAllConnections()
    await sim.close()
  })

  const TOTAL_TIMEOUT = /^请求超时：服务端 \d+ 秒内没有传完应答$/
  // A real answer, one byte every 40 ms: about 1.4 s in all, never silent for long.
  const SLOW_BODY = { slow: 'x'.repeat(24) }
  // Every bound shrunk 100 times: 300 ms of silence, 600 ms in all; a long job's 3 s.
  const SHRUNK = 0.01

  it.each<{ name: string; fault: Record<string, unknown>; scale: number; options: RequestOptions; expected: RegExp | unknown }>([
    {
      name: 'an endless drip under the default bounds',
      fault: { kind: 'drip', gapMs: 50 },
      scale: SHRUNK,
      options: {},
      expected: TOTAL_TIMEOUT,
    },
    {
      name: 'an endless drip under the request’s own bounds',
      fault: { kind: 'drip', gapMs: 50 },
      scale: 1,
      options: { timeoutMs: 300, totalTimeoutMs: 700 },
      expected: TOTAL_TIMEOUT,
    },
    {
      name: 'a slow answer longer than the default total',
      fault: { kind: 'drip', gapMs: 40, body: SLOW_BODY },
      scale: SHRUNK,
      options: {},
      expected: TOTAL_TIMEOUT,
    },
    {
      name: 'the same answer under a request’s own longer bound',
      fault: { kind: 'drip', gapMs: 40, body: SLOW_BODY },
      scale: SHRUNK,
      options: { timeoutMs: LONG_JOB_TIMEOUT_MS, totalTimeoutMs: LONG_JOB_TIMEOUT_MS },
      expected: SLOW_BODY,
    },
    {
      name: 'the same answer as a transfer bounded by silence only',
      fault: { kind: 'drip', gapMs: 40, body: SLOW_BODY },
      scale: SHRUNK,
      options: { totalTimeoutMs: 0 },
      expected: SLOW_BODY,
    },
    {
      name: 'a silence bound longer than the total, which the total never undercuts',
      fault: { kind: 'drip', gapMs: 40, body: SLOW_BODY },
      scale: SHRUNK,
      options: { timeoutMs: LONG_JOB_TIMEOUT_MS },
      expected: SLOW_BODY,
    },
    {
      name: 'an HTML page in place of JSON',
      fault: { kind: 'garbage' },
      scale: 1,
      options: {},
      expected: new RegExp(`^${UNREADABLE_ANSWER}$`),
    },
  ])('$name', async ({ fault, scale, options, expected }) => {
    await simControl(sim, 'faults', { ...fault, path: '/worker/status' })
    scaleRequestBounds(scale)
    const outcome = await requestWith({ baseUrl: sim.url, token: TOKEN }, '/worker/status', options).then(
      (answer) => answer,
      (error: Error) => {
        if (expected === TOTAL_TIMEOUT) expect(isTimeoutError(error)).toBe(true)
        return error.message
      },
    )
    if (expected instanceof RegExp) expect(outcome).toMatch(expected)
    else expect(outcome).toEqual(expected)
  })
})
