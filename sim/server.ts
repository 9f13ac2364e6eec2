// Builds and starts the simulated kovra server.
import Fastify, { type FastifyInstance, type FastifyPluginAsync } from 'fastify'
import cors from '@fastify/cors'
import { authHook } from './auth'
import type { SimOptions } from './options'
import { SimState } from './state'
import { seedDemo } from './seed'
import { initDataDir, removeTemporaryDataDir } from './dataDir'
import { realtimeRoutes } from './realtime'
import { identityRoutes } from './routes/identity'
import { adminUserRoutes } from './routes/adminUsers'
import { workerRoutes } from './routes/worker'
import { featureGateRoutes } from './routes/featureGates'
import { fileRoutes } from './routes/files'
import { clientUpdateRoutes, setClientUpdateMode } from './routes/clientUpdate'
import { plannedFailureHook, testControlRoutes } from './routes/testControls'
import { taskRoutes } from './routes/tasks'
import { dashboardRoutes } from './routes/dashboard'
import { processingRoutes } from './routes/processing'
import { aiImageTemplateRoutes } from './routes/aiImageTemplates'
import { aiImageSplitTaskRoutes } from './routes/aiImageSplitTasks'
import { publishConfigRoutes } from './routes/publishConfig'
import { aiImageSettingsRoutes } from './routes/aiImageSettings'
import { modelConfigRoutes } from './routes/modelConfig'
import { taskControlRoutes } from './routes/taskControls'
import { developmentRoutes } from './routes/development'
import { systemStorageRoutes } from './routes/systemStorage'
import { resetControlRoutes } from './routes/resetControls'
import { runtimeConfigRoutes } from './routes/runtimeConfig'
import { relayRoutes } from './routes/relay'
import { accountRoutes } from './routes/accounts'
import { accountSessionRoutes } from './routes/accountsSessions'
import { accountControlRoutes } from './routes/accountsControls'
import { faultControlRoutes, faultHook } from './routes/faultControls'
import { setSimSpeed } from './simSpeed'

export interface RunningSim {
  app: FastifyInstance
  state: SimState
  url: string
  port: number
  close(): Promise<void>
}

/** One plugin per resource; each gets the shared state. Add new resources here. */
const resourcePlugins: FastifyPluginAsync<{ state: SimState }>[] = [
  identityRoutes,
  adminUserRoutes,
  realtimeRoutes,
  workerRoutes,
  featureGateRoutes,
  fileRoutes,
  clientUpdateRoutes,
  taskRoutes,
  dashboardRoutes,
  processingRoutes,
  developmentRoutes,
  systemStorageRoutes,
  runtimeConfigRoutes,
  relayRoutes,
  accountRoutes,
  accountSessionRoutes,
  aiImageTemplateRoutes,
  aiImageSettingsRoutes,
  modelConfigRoutes,
  aiImageSplitTaskRoutes,
  publishConfigRoutes,
]

export async function buildSim(options: SimOptions = {}): Promise<{ app: FastifyInstance; state: SimState }> {
  const state = new SimState(options.token)
  initDataDir(state, options.dataDir)
  setSimSpeed(state, options.speed)
  if ((options.seed ?? 'demo') === 'demo') seedDemo(state)
  if (options.clientUpdate) setClientUpdateMode(state, options.clientUpdate)

  // Path segments such as account aliases arrive percent-encoded: room for 64 CJK characters.
  const app = Fastify({ logger: false, bodyLimit: 64 * 1024 * 1024, routerOptions: { maxParamLength: 1024 } })
  await app.register(cors, {
    origin: true,
    methods: ['GET', 'POST', 'PUT', 'PATCH', 'DELETE', 'OPTIONS'],
    allowedHeaders: ['X-Kovra-Token', 'Authorization', 'Content-Type'],
    maxAge: 600,
  })
  app.decorateRequest('caller', null)
  if (options.testControls) app.addHook('onRequest', plannedFailureHook(state))
  if (options.testControls) app.addHook('onRequest', faultHook(state))
  app.addHook('onRequest', authHook(state))
  for (const plugin of resourcePlugins) await app.register(plugin, { state })
  if (options.testControls) await app.register(testControlRoutes, { state })
  if (options.testControls) await app.register(taskControlRoutes, { state })
  if (options.testControls) await app.register(resetControlRoutes, { state })
  if (options.testControls) await app.register(accountControlRoutes, { state })
  if (options.testControls) await app.register(faultControlRoutes, { state })
  app.addHook('onClose', async () => removeTemporaryDataDir(state))
  return { app, state }
}

export async function startSim(options: SimOptions = {}): Promise<RunningSim> {
  const { app, state } = await buildSim(options)
  await app.listen({ port: options.port ?? 38110, host: options.host ?? '127.0.0.1' })
  const address = app.server.address()
  const port = typeof address === 'object' && address ? address.port : (options.port ?? 38110)
  return { app, state, port, url: `http://127.0.0.1:${port}`, close: () => app.close() }
}
