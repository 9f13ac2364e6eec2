// happy-dom's fetch cannot abort while its CORS preflight is pending; a browser can. These tests
// need the abort, so this file skips the same-origin emulation.
// @vitest-environment-options {"settings":{"fetch":{"disableSameOriginPolicy":true}}}
import { afterEach, describe, expect, it } from 'vitest'
import type { ServerResponse } from 'node:http'
import { AnswerTooLargeError, MAX_ANSWER_BYTES, isTimeoutError, requestWith } from './request'
import { startLoopbackServer, type LoopbackHandler, type LoopbackServer } from '../testing/loopbackServer'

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

const failureOf = (promise: Promise<unknown>) => promise.then(() => null, (error: unknown) => error)

describe('silence bound', () => {
  it.each([
    ['no answer at all', undefined],
    ['an answer whose body stops halfway', ((_request, response) => {
      response.writeHead(200, { 'content-type': 'application/json' })
      response.write('{"tasks": [')
    }) as LoopbackHandler],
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
    ['declared by its length', (response: ServerResponse) => {
      response.writeHead(200, { 'content-type': 'application/json', 'content-length': String(MAX_ANSWER_BYTES + 1) })
      response.write('[')
    }],
    ['streamed without a length', (response: ServerResponse) => {
      response.writeHead(200, { 'content-type': 'application/json' })
      response.write('["')
      // 33 MiB of one title, sent as fast as the socket takes it.
      drip(response, 'x'.repeat(MiB), 40, 1)
    }],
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
