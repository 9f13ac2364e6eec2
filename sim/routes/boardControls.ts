// Test support for the task board, only with --test-controls.
// The board shows "查看日志" only when the server collects task logs, which it reads from
// GET /config/development. Until the development settings have their own routes, this
// answers that read with log collection on; once a real route exists it is left alone.
import type { FastifyPluginAsync } from 'fastify'
import type { SimState } from '../state'

export const boardControlRoutes: FastifyPluginAsync<{ state: SimState }> = async (app) => {
  if (app.hasRoute({ method: 'GET', url: '/config/development' })) return
  app.get('/config/development', async () => ({ config: { task_log_collection_enabled: true } }))
}
