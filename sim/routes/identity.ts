// Health probe, server information and the caller's identity.
import type { FastifyPluginAsync } from 'fastify'
import { callerOf } from '../auth'
import type { SimState } from '../state'
import { offeredInstaller, CURRENT_CLIENT_VERSION } from './clientUpdate'

export const SERVER_VERSION = '1.0.9'

export interface RelayRecord {
  enabled: boolean
  status: string
  public_url: string
}

/** The relay record of /server/info; the relay deployment route changes it. */
export function relayOf(state: SimState): RelayRecord {
  return state.resource('relay', () => ({ enabled: false, status: 'stopped', public_url: '' }))
}

export const identityRoutes: FastifyPluginAsync<{ state: SimState }> = async (app, { state }) => {
  app.get('/health', async () => ({ status: 'ok', service: 'kovra-server', version: SERVER_VERSION }))

  app.get('/server/info', async () => {
    // Every platform's installer has the same version and notes.
    const installer = offeredInstaller(state, 'windows') ??
      offeredInstaller(state, 'linux') ?? { version: CURRENT_CLIENT_VERSION, notes: '' }
    const updateAvailable = installer.version !== CURRENT_CLIENT_VERSION
    return {
      name: 'kovra-server',
      version: SERVER_VERSION,
      update_available: updateAvailable,
      latest_version: installer.version,
      update: { available: updateAvailable, version: installer.version, notes: installer.notes },
      relay: { ...relayOf(state) },
      ...state.resource('server-info', () => ({})),
    }
  })

  app.get('/auth/me', async (request) => {
    const { user, device } = callerOf(request)
    return {
      user: { id: user.id, name: user.name, role: user.role },
      device: device ? { id: device.id, name: device.name, user_id: device.user_id } : null,
    }
  })
}
