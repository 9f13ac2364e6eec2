// Every request but the health probe, CORS preflights and signed preview links carries a credential.
import type { FastifyReply, FastifyRequest } from 'fastify'
import type { Caller, SimState } from './state'

declare module 'fastify' {
  interface FastifyRequest {
    caller: Caller | null
  }
}

const OPEN_PATHS = new Set(['/health', '/files/preview'])

export function credentialOf(request: FastifyRequest): { token?: string; bearer?: string } {
  const token = request.headers['x-kovra-token']
  const authorization = request.headers.authorization ?? ''
  const bearer = /^Bearer\s+(.+)$/i.exec(authorization)?.[1]?.trim()
  return { token: typeof token === 'string' ? token.trim() : undefined, bearer }
}

export function authHook(state: SimState) {
  return async (request: FastifyRequest, reply: FastifyReply) => {
    request.caller = null
    const path = request.url.split('?')[0]
    if (request.method === 'OPTIONS' || OPEN_PATHS.has(path) || path.startsWith('/__sim/') || path === '/ws/events') return
    const caller = state.callerFor(credentialOf(request))
    if (!caller) {
      return reply.code(401).send({ detail: 'KOVRA token missing or invalid' })
    }
    request.caller = caller
  }
}

/** The caller of an authenticated route. */
export function callerOf(request: FastifyRequest): Caller {
  if (!request.caller) throw new Error('route reached without a credential')
  return request.caller
}

export function requireAdmin(request: FastifyRequest, reply: FastifyReply): boolean {
  if (callerOf(request).user.role === 'admin') return true
  void reply.code(403).send({ detail: { message: '仅管理员可执行此操作' } })
  return false
}
