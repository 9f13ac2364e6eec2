// Test controls under /__sim/, registered only when the sim starts with --test-controls.
import type { FastifyPluginAsync, FastifyReply, FastifyRequest } from 'fastify'
import type { OutgoingHttpHeaders } from 'node:http'
import type { SimState } from '../state'
import { workerOf } from '../workerState'
import { openChannels } from '../realtime'
import { parseFeatureGates, setUserGates } from './featureGates'
import { CLIENT_PLATFORMS, CLIENT_UPDATE_MODES, setClientUpdateMode, type ClientPlatform, type ClientUpdateMode } from './clientUpdate'

/** A failure to answer instead of the next matching request. */
export interface PlannedFailure {
  status: number
  /** JSON body; ignored when `text` is given. */
  body?: unknown
  /** A raw body that is not JSON. */
  text?: string
  /** Reason phrase of the status line; the standard one when absent, none when empty. */
  statusText?: string
  /** Only a request to this path fails; any request but the controls' own when absent. */
  path?: string
}

function plannedFailures(state: SimState): PlannedFailure[] {
  return state.resource('planned-failures', () => [] as PlannedFailure[])
}

/** Runs before authentication so a planned failure answers whatever the credential. */
export function plannedFailureHook(state: SimState) {
  return async (request: FastifyRequest, reply: FastifyReply) => {
    const path = request.url.split('?')[0]
    if (request.method === 'OPTIONS' || path.startsWith('/__sim/')) return
    const failures = plannedFailures(state)
    const index = failures.findIndex((failure) => !failure.path || failure.path === path)
    if (index < 0) return
    const [failure] = failures.splice(index, 1)
    const text = failure.text ?? JSON.stringify(failure.body ?? { detail: 'Simulated failure' })
    const headers: OutgoingHttpHeaders = {
      ...(reply.getHeaders() as OutgoingHttpHeaders),
      'content-type': failure.text !== undefined ? 'text/plain; charset=utf-8' : 'application/json',
      'content-length': Buffer.byteLength(text),
    }
    // Written by hand so the reason phrase can be left empty.
    reply.hijack()
    if (failure.statusText === undefined) reply.raw.writeHead(failure.status, headers)
    else reply.raw.writeHead(failure.status, failure.statusText, headers)
    reply.raw.end(text)
  }
}

export const testControlRoutes: FastifyPluginAsync<{ state: SimState }> = async (app, { state }) => {
  app.post<{ Body: Record<string, unknown> }>('/__sim/worker', async (request) => workerOf(state).inject(request.body ?? {}))

  app.post<{ Body: PlannedFailure }>('/__sim/fail-next', async (request, reply) => {
    const failure = request.body
    if (!Number.isInteger(failure?.status) || failure.status < 400 || failure.status > 599) {
      return reply.code(422).send({ detail: 'status must be 400-599' })
    }
    plannedFailures(state).push(failure)
    return reply.code(204).send()
  })

  app.post('/__sim/drop-websockets', async () => {
    const channels = [...openChannels(state)]
    for (const socket of channels) socket.close(1012, 'dropped by test control')
    return { dropped: channels.length }
  })

  /** Sends a raw text (or an event) on every open channel, as a server of another version might. */
  app.post<{ Body: { text?: string; event?: { type: string; payload?: unknown } } }>('/__sim/realtime-message', async (request, reply) => {
    const { text, event } = request.body ?? {}
    if (event) {
      state.broadcast(event.type, event.payload)
      return reply.code(204).send()
    }
    for (const socket of openChannels(state)) if (socket.readyState === socket.OPEN) socket.send(String(text ?? ''))
    return reply.code(204).send()
  })

  app.put<{ Params: { userId: string }; Body: unknown }>('/__sim/feature-gates/:userId', async (request, reply) => {
    const { userId } = request.params
    if (!state.users.has(userId)) return reply.code(404).send({ detail: 'unknown user' })
    if (request.body === null) {
      setUserGates(state, userId, null)
      return reply.code(204).send()
    }
    const parsed = parseFeatureGates(request.body)
    if (Array.isArray(parsed)) return reply.code(422).send({ detail: parsed })
    setUserGates(state, userId, parsed)
    return reply.code(204).send()
  })

  // `platforms` (optional): the platforms the server has installers for, e.g. ["windows"] to offer
  // a Linux client nothing.
  app.put<{ Body: { mode?: string; platforms?: unknown } }>('/__sim/client-update', async (request, reply) => {
    const mode = request.body?.mode as ClientUpdateMode
    if (!CLIENT_UPDATE_MODES.includes(mode))
      return reply.code(422).send({ detail: `mode must be one of ${CLIENT_UPDATE_MODES.join(', ')}` })
    const platforms = request.body?.platforms
    if (
      platforms !== undefined &&
      !(Array.isArray(platforms) && platforms.every((p) => (CLIENT_PLATFORMS as readonly unknown[]).includes(p)))
    ) {
      return reply.code(422).send({ detail: `platforms must be a list of ${CLIENT_PLATFORMS.join(', ')}` })
    }
    setClientUpdateMode(state, mode, platforms as ClientPlatform[] | undefined)
    return reply.code(204).send()
  })
}
