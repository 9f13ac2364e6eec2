// Client installers offered for download, and the update check that points at them.
// The offer is chosen by a mode so tests and demos can show every case of the update flow.
import type { FastifyPluginAsync, FastifyRequest } from 'fastify'
import { createHash } from 'node:crypto'
import { createReadStream, mkdirSync, writeFileSync } from 'node:fs'
import { join } from 'node:path'
import { dataDirOf } from '../dataDir'
import type { SimState } from '../state'

export type ClientUpdateMode = 'none' | 'newer' | 'mandatory' | 'bad-digest'
export const CLIENT_UPDATE_MODES: readonly ClientUpdateMode[] = ['none', 'newer', 'mandatory', 'bad-digest']

export const CURRENT_CLIENT_VERSION = '1.0.9'
export const NEWER_CLIENT_VERSION = '1.1.0'

interface Installer {
  version: string
  file: string
  sha256: string
  notes: string
}

interface UpdateState {
  mode: ClientUpdateMode
  installers: Map<string, Installer>
}

/** Writes a small stand-in installer into the data folder and records its digest. */
function writeInstaller(state: SimState, version: string, notes: string): Installer {
  const folder = join(dataDirOf(state), 'installers')
  mkdirSync(folder, { recursive: true })
  const file = `KOVRA_${version}_x64_zh-CN.msi`
  const content = Buffer.from(`KOVRA installer ${version}\n`.padEnd(4096, '.'))
  writeFileSync(join(folder, file), content)
  return { version, file, notes, sha256: createHash('sha256').update(content).digest('hex') }
}

export function clientUpdateState(state: SimState): UpdateState {
  return state.resource('client-update', () => {
    const installers = new Map<string, Installer>()
    for (const installer of [
      writeInstaller(state, CURRENT_CLIENT_VERSION, '当前版本'),
      writeInstaller(state, NEWER_CLIENT_VERSION, '修复若干问题，提升任务队列的稳定性。'),
    ]) {
      installers.set(installer.file, installer)
    }
    return { mode: 'none', installers }
  })
}

export function setClientUpdateMode(state: SimState, mode: ClientUpdateMode): void {
  clientUpdateState(state).mode = mode
}

function compareVersions(a: string, b: string): number {
  const left = a.split('.').map(Number)
  const right = b.split('.').map(Number)
  for (let i = 0; i < 3; i += 1) {
    const diff = (left[i] ?? 0) - (right[i] ?? 0)
    if (diff !== 0) return diff
  }
  return 0
}

/** The installer the current mode offers. */
export function offeredInstaller(state: SimState): Installer {
  const { mode, installers } = clientUpdateState(state)
  const version = mode === 'none' ? CURRENT_CLIENT_VERSION : NEWER_CLIENT_VERSION
  return [...installers.values()].find((installer) => installer.version === version)!
}

function originOf(request: FastifyRequest): string {
  return `${request.protocol}://${request.host}`
}

/** The update answer for a client of `currentVersion`. */
export function updateAnswer(state: SimState, currentVersion: string, origin: string) {
  const { mode } = clientUpdateState(state)
  const installer = offeredInstaller(state)
  const available = /^\d+\.\d+\.\d+$/.test(currentVersion) && compareVersions(installer.version, currentVersion) > 0
  return {
    available,
    version: installer.version,
    url: available ? `${origin}/client/update/download/${encodeURIComponent(installer.file)}` : '',
    sha256: mode === 'bad-digest' ? createHash('sha256').update('not the installer').digest('hex') : installer.sha256,
    notes: installer.notes,
    mandatory: mode === 'mandatory',
    file: installer.file,
  }
}

export const clientUpdateRoutes: FastifyPluginAsync<{ state: SimState }> = async (app, { state }) => {
  const updates = clientUpdateState(state)

  app.get<{ Querystring: { platform?: string; current_version?: string } }>('/client/update', async (request) => {
    const { platform = 'windows', current_version = '0.1.0' } = request.query
    const answer = updateAnswer(state, current_version, originOf(request))
    return platform === 'windows' ? answer : { ...answer, available: false, url: '', mandatory: false }
  })

  // Needs the caller's credential like every other route: installers are not public.
  app.get<{ Params: { file: string } }>('/client/update/download/:file', async (request, reply) => {
    const installer = updates.installers.get(request.params.file)
    if (!installer) return reply.code(404).send({ detail: '安装包不存在' })
    return reply
      .header('Content-Type', 'application/x-msi')
      .header('Content-Disposition', `attachment; filename="${installer.file}"`)
      .send(createReadStream(join(dataDirOf(state), 'installers', installer.file)))
  })
}
