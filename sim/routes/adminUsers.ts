// The user spaces an operator can share accounts with or configure one by one.
import type { FastifyPluginAsync } from 'fastify'
import { requireAdmin } from '../auth'
import type { SimState } from '../state'

export const adminUserRoutes: FastifyPluginAsync<{ state: SimState }> = async (app, { state }) => {
  app.get('/admin/users', async (request, reply) => {
    if (!requireAdmin(request, reply)) return reply
    const users = [...state.users.values()]
      .filter((user) => user.role !== 'admin')
      .map((user) => ({ id: user.id, display_name: user.name, status: user.status ?? 'active', role: user.role }))
    return { users }
  })
}
