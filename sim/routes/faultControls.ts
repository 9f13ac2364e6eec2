// Injected faults for resilience tests, only with --test-controls: requests answered with an
// error status, held without an answer, cut off, answered with text that is not JSON (an HTML
// page), answered 200 with a JSON body of the wrong shape, or answered a byte at a time.
// The realtime upgrade passes through here too, so the channel sees the same faults.
import type { FastifyPluginAsync, FastifyReply, FastifyRequest } from 'fastify'
import type { OutgoingHttpHeaders } from 'node:http'
import type { Socket } from 'node:net'
import type { SimState } from '../state'

export const FAULT_KINDS = ['status', 'hang', 'drop', 'garbage', 'answer', 'drip'] as const
export type FaultKind = (typeof FAULT_KINDS)[number]

export interface PlannedFault {
  kind: FaultKind
  /** Only requests to this path; every path but the controls' own when absent. */
  path?: string
  /** Paths never touched by this fault. */
  except?: string[]
  /** How many requests it takes (default 1), or `always` until the faults are cleared. */
  times?: number | 'always'
  /** Status of a `status` fault (default 500). */
  status?: number
  /**
   * JSON body of an `answer` fault (default an empty object); of a `drip` fault, the answer it
   * sends a byte at a time and then ends (without one it sends blanks until cut off).
   */
  body?: unknown
  /** Pause of a `drip` fault between two bytes, in milliseconds (default 500). */
  gapMs?: number
}

interface FaultBook {
  planned: PlannedFault[]
  /** Sockets of requests held without an answer or dripping one; ended when the faults are cleared. */
  held: Set<Socket>
  injected: Record<FaultKind, number>
}

function faultBook(state: SimState): FaultBook {
  return state.resource('faults', () => ({
    planned: [],
    held: new Set<Socket>(),
    injected: { status: 0, hang: 0, drop: 0, garbage: 0, answer: 0, drip: 0 },
  }))
}

function applies(fault: PlannedFault, path: string): boolean {
  return (!fault.path || fault.path === path) && !(fault.except ?? []).includes(path)
}

/** Why a planned fault cannot be used, or null. */
function faultProblem(fault: PlannedFault): string | null {
  if (!FAULT_KINDS.includes(fault?.kind)) return `kind must be one of ${FAULT_KINDS.join(', ')}`
  if (fault.times !== undefined && fault.times !== 'always' && !(Number.isInteger(fault.times) && fault.times > 0)) {
    return 'times must be a positive integer or "always"'
  }
  if (fault.status !== undefined && !(Number.isInteger(fault.status) && fault.status >= 400 && fault.status <= 599)) {
    return 'status must be 400-599'
  }
  if (fault.gapMs !== undefined && !(Number.isInteger(fault.gapMs) && fault.gapMs >= 1 && fault.gapMs <= 60000)) {
    return 'gapMs must be 1-60000'
  }
  if (fault.except !== undefined && !(Array.isArray(fault.except) && fault.except.every((item) => typeof item === 'string'))) {
    return 'except must list paths'
  }
  return null
}

/** Takes the first planned fault for a path, counting down its uses. */
function takeFault(book: FaultBook, path: string): PlannedFault | null {
  const index = book.planned.findIndex((fault) => applies(fault, path))
  if (index < 0) return null
  const fault = book.planned[index]
  if (fault.times !== 'always') {
    const left = (fault.times ?? 1) - 1
    if (left <= 0) book.planned.splice(index, 1)
    else fault.times = left
  }
  return fault
}

/** Runs before authentication, so a fault hits whatever the credential. */
export function faultHook(state: SimState) {
  return async (request: FastifyRequest, reply: FastifyReply) => {
    const path = request.url.split('?')[0]
    if (request.method === 'OPTIONS' || path.startsWith('/__sim/')) return
    const book = faultBook(state)
    const fault = takeFault(book, path)
    if (!fault) return
    book.injected[fault.kind] += 1
    const socket = request.raw.socket
    // A realtime upgrade has no response object to answer with: write the answer on the socket.
    if (request.headers.upgrade && fault.kind !== 'hang') {
      reply.hijack()
      if (fault.kind === 'drop') socket.destroy()
      else
        socket.end(
          `HTTP/1.1 ${fault.kind === 'status' ? (fault.status ?? 500) : 200} Simulated fault\r\nConnection: close\r\nContent-Length: 0\r\n\r\n`,
        )
      return
    }
    switch (fault.kind) {
      case 'status':
        return reply.code(fault.status ?? 500).send({ detail: 'Simulated fault' })
      case 'garbage':
        return reply.code(200).type('text/html; charset=utf-8').send('<html><body>502 upstream garbage</body></html>')
      case 'answer':
        return reply
          .code(200)
          .type('application/json')
          .send(JSON.stringify(fault.body ?? {}))
      case 'drop':
        reply.hijack()
        socket.destroy()
        return
      case 'hang':
        reply.hijack()
        hold(book, socket)
        return
      case 'drip':
        reply.hijack()
        hold(book, socket)
        drip(reply, fault, () => book.held.delete(socket))
        return
    }
  }
}

function hold(book: FaultBook, socket: Socket): void {
  book.held.add(socket)
  socket.once('close', () => book.held.delete(socket))
}

/**
 * A stalled server that still shows a sign of life: 200 at once, then one byte per gap, of the
 * given body (then the end) or of blanks, which JSON allows before a value, for ever.
 */
function drip(reply: FastifyReply, fault: PlannedFault, ended: () => void): void {
  const response = reply.raw
  const bytes = fault.body === undefined ? null : Buffer.from(JSON.stringify(fault.body))
  // The headers set so far (the cross-origin ones) go along, so a browser reads the answer.
  response.writeHead(200, {
    ...(reply.getHeaders() as OutgoingHttpHeaders),
    'content-type': 'application/json',
    connection: 'close',
    ...(bytes ? { 'content-length': bytes.length } : {}),
  })
  let sent = 0
  const timer = setInterval(() => {
    if (response.destroyed) return clearInterval(timer)
    if (!bytes) return void response.write(' ')
    response.write(bytes.subarray(sent, sent + 1))
    sent += 1
    if (sent >= bytes.length) {
      clearInterval(timer)
      ended()
      response.end()
    }
  }, fault.gapMs ?? 500)
  response.once('close', () => clearInterval(timer))
}

export const faultControlRoutes: FastifyPluginAsync<{ state: SimState }> = async (app, { state }) => {
  const book = faultBook(state)

  /** Plans one fault or a list of them; they apply in order. */
  app.post<{ Body: PlannedFault | PlannedFault[] }>('/__sim/faults', async (request, reply) => {
    const faults = Array.isArray(request.body) ? request.body : [request.body]
    const problem = faults.map(faultProblem).find((found) => found !== null)
    if (problem) return reply.code(422).send({ detail: problem })
    book.planned.push(...faults.map((fault) => ({ ...fault })))
    return reply.code(204).send()
  })

  app.get('/__sim/faults', async () => ({ planned: book.planned.length, held: book.held.size, injected: book.injected }))

  /** Forgets planned faults and cuts every held request off, as a server that gives up would. */
  app.delete('/__sim/faults', async () => {
    const released = book.held.size
    book.planned.length = 0
    for (const socket of book.held) socket.destroy()
    book.held.clear()
    return { released }
  })

  app.addHook('preClose', async () => {
    for (const socket of book.held) socket.destroy()
  })
}
