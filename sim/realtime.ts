// The realtime channel `/ws/events`. Browsers cannot send headers on a WebSocket, so the client offers
// its credential as a subprotocol next to `kovra`; the server checks it before the upgrade and selects `kovra`.
import websocket from '@fastify/websocket'
import type { FastifyPluginAsync } from 'fastify'
import type { WebSocket } from 'ws'
import type { Caller, EventScope, RealtimeEvent, SimState } from './state'

export const REALTIME_PROTOCOL = 'kovra'

/** Reads the credential out of a `Sec-WebSocket-Protocol` offer. */
export function credentialOfProtocols(header: string | string[] | undefined): { token?: string; bearer?: string } {
  const offered = (Array.isArray(header) ? header.join(',') : (header ?? '')).split(',').map((item) => item.trim())
  const token = offered.find((item) => item.startsWith('kovra-token.'))?.slice('kovra-token.'.length)
  const bearer = offered.find((item) => item.startsWith('kovra-device.'))?.slice('kovra-device.'.length)
  return { token: token || undefined, bearer: bearer || undefined }
}

/** The open channels, for broadcasting and for the test control that drops them. */
export function openChannels(state: SimState): Set<WebSocket> {
  return state.resource('realtime-channels', () => new Set<WebSocket>())
}

function reaches(caller: Caller, scope: EventScope): boolean {
  if (!scope.userId && !scope.userIds) return true
  return caller.user.role === 'admin' || caller.user.id === scope.userId || (scope.userIds?.includes(caller.user.id) ?? false)
}

export const realtimeRoutes: FastifyPluginAsync<{ state: SimState }> = async (app, { state }) => {
  await app.register(websocket, {
    options: {
      handleProtocols: (protocols) => (protocols.has(REALTIME_PROTOCOL) ? REALTIME_PROTOCOL : false),
    },
  })

  const channels = openChannels(state)
  const callers = new WeakMap<WebSocket, Caller>()

  const send = (event: RealtimeEvent, scope: EventScope) => {
    const text = JSON.stringify(event)
    for (const socket of channels) {
      const caller = callers.get(socket)
      if (caller && reaches(caller, scope) && socket.readyState === socket.OPEN) socket.send(text)
    }
  }
  state.events.on('event', send)
  app.addHook('onClose', async () => {
    state.events.off('event', send)
  })

  app.get(
    '/ws/events',
    {
      websocket: true,
      preValidation: async (request, reply) => {
        const caller = state.callerFor(credentialOfProtocols(request.headers['sec-websocket-protocol']))
        if (!caller) return reply.code(401).send({ detail: 'KOVRA token missing or invalid' })
        request.caller = caller
      },
    },
    (socket, request) => {
      if (request.caller) callers.set(socket, request.caller)
      channels.add(socket)
      socket.on('close', () => channels.delete(socket))
      // The client pings to keep idle proxies from closing the socket; nothing to answer.
      socket.on('message', () => {})
    },
  )
}
