// Customer feature switches: one global record and optional records of single user spaces.
import type { FastifyPluginAsync, FastifyReply } from 'fastify'
import { callerOf, requireAdmin } from '../auth'
import type { SimState } from '../state'

export interface FeatureGates {
  ai_generation_enabled: boolean
  material_processing_enabled: boolean
  short_video_enabled: boolean
  platforms: { qn: boolean; pdd: boolean; dy: boolean }
}

interface GateStore {
  global: FeatureGates
  users: Map<string, FeatureGates>
}

const allOn = (): FeatureGates => ({
  ai_generation_enabled: true,
  material_processing_enabled: true,
  short_video_enabled: true,
  platforms: { qn: true, pdd: true, dy: true },
})

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value)
}

const FLAGS = ['ai_generation_enabled', 'material_processing_enabled', 'short_video_enabled'] as const
const PLATFORMS = ['qn', 'pdd', 'dy'] as const

/** Validates a whole record; answers the validation entries of a refused one. */
export function parseFeatureGates(body: unknown): FeatureGates | { loc: string[]; msg: string; type: string }[] {
  const errors: { loc: string[]; msg: string; type: string }[] = []
  const record = isObject(body) ? body : {}
  if (!isObject(body)) errors.push({ loc: ['body'], msg: 'Input should be an object', type: 'dict_type' })
  for (const flag of FLAGS) {
    if (typeof record[flag] !== 'boolean') errors.push({ loc: ['body', flag], msg: 'Input should be a valid boolean', type: 'bool_type' })
  }
  const platforms = isObject(record.platforms) ? record.platforms : {}
  for (const code of PLATFORMS) {
    if (typeof platforms[code] !== 'boolean') {
      errors.push({ loc: ['body', 'platforms', code], msg: 'Input should be a valid boolean', type: 'bool_type' })
    }
  }
  if (errors.length) return errors
  return {
    ai_generation_enabled: record.ai_generation_enabled as boolean,
    material_processing_enabled: record.material_processing_enabled as boolean,
    short_video_enabled: record.short_video_enabled as boolean,
    platforms: { qn: platforms.qn as boolean, pdd: platforms.pdd as boolean, dy: platforms.dy as boolean },
  }
}

export function featureGateStore(state: SimState): GateStore {
  return state.resource('feature-gates', () => ({ global: allOn(), users: new Map<string, FeatureGates>() }))
}

/** The switches in force for a user space. */
export function gatesFor(state: SimState, userId: string): FeatureGates {
  const store = featureGateStore(state)
  return structuredClone(store.users.get(userId) ?? store.global)
}

/** Gives a user space its own switches (or removes them with null) and tells its clients. */
export function setUserGates(state: SimState, userId: string, gates: FeatureGates | null): void {
  const store = featureGateStore(state)
  if (gates) store.users.set(userId, structuredClone(gates))
  else store.users.delete(userId)
  state.broadcast('customer_features.updated', undefined, { userId })
}

export const featureGateRoutes: FastifyPluginAsync<{ state: SimState }> = async (app, { state }) => {
  const store = featureGateStore(state)

  function refuse(reply: FastifyReply, errors: unknown) {
    return reply.code(422).send({ detail: errors })
  }

  app.get('/config/customer-feature-gates', async (request) => {
    const { user } = callerOf(request)
    return { config: user.role === 'admin' ? structuredClone(store.global) : gatesFor(state, user.id) }
  })

  app.put('/config/customer-feature-gates', async (request, reply) => {
    if (!requireAdmin(request, reply)) return reply
    const parsed = parseFeatureGates(request.body)
    if (Array.isArray(parsed)) return refuse(reply, parsed)
    store.global = parsed
    state.broadcast('customer_features.updated')
    return { config: structuredClone(store.global) }
  })

  app.get<{ Params: { id: string } }>('/config/customer-feature-gates/users/:id', async (request, reply) => {
    if (!requireAdmin(request, reply)) return reply
    const { id } = request.params
    if (!state.users.has(id)) return reply.code(404).send({ detail: '用户不存在' })
    return { config: gatesFor(state, id), overridden: store.users.has(id) }
  })

  app.put<{ Params: { id: string } }>('/config/customer-feature-gates/users/:id', async (request, reply) => {
    if (!requireAdmin(request, reply)) return reply
    const { id } = request.params
    if (!state.users.has(id)) return reply.code(404).send({ detail: '用户不存在' })
    const parsed = parseFeatureGates(request.body)
    if (Array.isArray(parsed)) return refuse(reply, parsed)
    setUserGates(state, id, parsed)
    return { config: gatesFor(state, id), overridden: true }
  })

  app.delete<{ Params: { id: string } }>('/config/customer-feature-gates/users/:id', async (request, reply) => {
    if (!requireAdmin(request, reply)) return reply
    const { id } = request.params
    if (!state.users.has(id)) return reply.code(404).send({ detail: '用户不存在' })
    setUserGates(state, id, null)
    return { config: gatesFor(state, id), overridden: false }
  })
}
