// Health probe, server information and the caller's identity.
import type { FastifyPluginAsync } from 'fastify'
import { callerOf } from '../auth'
import type { SimState } from '../state'

export const SERVER_VERSION = '1.0.9'

export const identityRoutes: FastifyPluginAsync<{ state: SimState }> = async (app, { state }) => {
  app.get('/health', async () => ({ status: 'ok', service: 'kovra-server', version: SERVER_VERSION }))

  app.get('/server/info', async () => ({
    name: 'kovra-server',
    version: SERVER_VERSION,
    ...state.resource('server-info', () => ({})),
  }))

  app.get('/auth/me', async (request) => {
    const { user, device } = callerOf(request)
    return {
      user: { id: user.id, name: user.name, role: user.role },
      device: device ? { id: device.id, name: device.name, user_id: device.user_id } : null,
    }
  })
}
