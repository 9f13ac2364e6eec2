// Builds and starts the simulated kovra server.
import Fastify, { type FastifyInstance } from 'fastify'
import cors from '@fastify/cors'
import { authHook } from './auth'
import type { SimOptions } from './options'
import { SimState } from './state'
import { seedDemo } from './seed'
import { identityRoutes } from './routes/identity'

export interface RunningSim {
  app: FastifyInstance
  state: SimState
  url: string
  port: number
  close(): Promise<void>
}

export async function buildSim(options: SimOptions = {}): Promise<{ app: FastifyInstance; state: SimState }> {
  const state = new SimState(options.token)
  if ((options.seed ?? 'demo') === 'demo') seedDemo(state)

  const app = Fastify({ logger: false, bodyLimit: 64 * 1024 * 1024 })
  await app.register(cors, {
    origin: true,
    methods: ['GET', 'POST', 'PUT', 'PATCH', 'DELETE', 'OPTIONS'],
    allowedHeaders: ['X-Kovra-Token', 'Authorization', 'Content-Type'],
    maxAge: 600,
  })
  app.decorateRequest('caller', null)
  app.addHook('onRequest', authHook(state))
  await app.register(identityRoutes, { state })
  return { app, state }
}

export async function startSim(options: SimOptions = {}): Promise<RunningSim> {
  const { app, state } = await buildSim(options)
  await app.listen({ port: options.port ?? 38110, host: options.host ?? '127.0.0.1' })
  const address = app.server.address()
  const port = typeof address === 'object' && address ? address.port : (options.port ?? 38110)
  return { app, state, port, url: `http://127.0.0.1:${port}`, close: () => app.close() }
}
