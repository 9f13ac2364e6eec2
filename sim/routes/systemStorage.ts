// Runtime storage the task data takes on the server, for the operator's data cleanup.
import type { FastifyPluginAsync } from 'fastify'
import { requireAdmin } from '../auth'
import type { SimState } from '../state'
import { storageUsage } from '../taskStorage'

export const systemStorageRoutes: FastifyPluginAsync<{ state: SimState }> = async (app, { state }) => {
  app.get('/system/storage-usage', async (request, reply) => {
    if (!requireAdmin(request, reply)) return reply
    return { entries: storageUsage(state) }
  })
}
