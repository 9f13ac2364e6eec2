// GET /config: the server's runtime environment for the operator's diagnostics. Flat key/value
// pairs; it names where credentials go but never carries one.
import type { FastifyPluginAsync } from 'fastify'
import { requireAdmin } from '../auth'
import type { SimState } from '../state'
import { dataDirOf } from '../dataDir'
import { simSpeedOf } from '../simSpeed'
import { SERVER_VERSION } from './identity'

export const runtimeConfigRoutes: FastifyPluginAsync<{ state: SimState }> = async (app, { state }) => {
  app.get('/config', async (request, reply) => {
    if (!requireAdmin(request, reply)) return reply
    return {
      server_version: SERVER_VERSION,
      api_base_path: '/',
      realtime_path: '/ws/events',
      credential_header: 'X-Kovra-Token',
      listen_port: request.socket.localPort ?? null,
      data_dir: dataDirOf(state),
      runtime: `Node.js ${process.version}`,
      os_platform: `${process.platform}-${process.arch}`,
      worker_speed: simSpeedOf(state),
      user_spaces: [...state.users.values()].filter((user) => user.role !== 'admin').length,
    }
  })
}
