// Worker status and operator queue control.
import type { FastifyPluginAsync } from 'fastify'
import { requireAdmin } from '../auth'
import type { SimState } from '../state'
import { workerOf } from '../workerState'

export const workerRoutes: FastifyPluginAsync<{ state: SimState }> = async (app, { state }) => {
  const worker = workerOf(state)

  app.get('/worker/status', async () => worker.status())

  app.post('/queue/pause', async (request, reply) => {
    if (!requireAdmin(request, reply)) return reply
    return worker.pause()
  })

  app.post('/queue/resume', async (request, reply) => {
    if (!requireAdmin(request, reply)) return reply
    return worker.resume()
  })
}
