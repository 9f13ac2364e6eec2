// Developer switches of the worker: debugging aids, task logs and concurrency.
import type { FastifyPluginAsync } from 'fastify'
import { requireAdmin } from '../auth'
import type { SimState } from '../state'

export interface DevelopmentConfig {
  keep_browser_open_on_publish_error: boolean
  worker_profile_parallel_enabled: boolean
  account_login_headed_enabled: boolean
  task_log_collection_enabled: boolean
}

const FLAGS = [
  'keep_browser_open_on_publish_error',
  'worker_profile_parallel_enabled',
  'account_login_headed_enabled',
  'task_log_collection_enabled',
] as const

export function developmentConfigOf(state: SimState): DevelopmentConfig {
  return state.resource('development-config', () => ({
    keep_browser_open_on_publish_error: false,
    worker_profile_parallel_enabled: false,
    account_login_headed_enabled: false,
    task_log_collection_enabled: false,
  }))
}

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value)
}

/** A whole record: a flag left out is off, a flag that is not a boolean is refused. */
function readDevelopmentConfig(body: unknown): DevelopmentConfig | { loc: string[]; msg: string; type: string }[] {
  if (!isObject(body)) return [{ loc: ['body'], msg: 'Input should be an object', type: 'dict_type' }]
  const problems = FLAGS.filter((flag) => body[flag] !== undefined && typeof body[flag] !== 'boolean').map((flag) => ({
    loc: ['body', flag],
    msg: 'Input should be a valid boolean',
    type: 'bool_type',
  }))
  if (problems.length) return problems
  return Object.fromEntries(FLAGS.map((flag) => [flag, body[flag] === true])) as unknown as DevelopmentConfig
}

export const developmentRoutes: FastifyPluginAsync<{ state: SimState }> = async (app, { state }) => {
  // Everyone may read it: the task board asks whether task logs are collected.
  app.get('/config/development', async () => ({ config: { ...developmentConfigOf(state) } }))

  app.put('/config/development', async (request, reply) => {
    if (!requireAdmin(request, reply)) return reply
    const read = readDevelopmentConfig(request.body)
    if (Array.isArray(read)) return reply.code(422).send({ detail: read })
    Object.assign(developmentConfigOf(state), read)
    return { config: { ...developmentConfigOf(state) } }
  })
}
