// Client installers offered for download, and the update check that points at them.
// The offer is chosen by a mode so tests and demos can show every case of the update flow.
import type { FastifyPluginAsync, FastifyRequest } from 'fastify'
import { createHash } from 'node:crypto'
import { createReadStream, mkdirSync, writeFileSync } from 'node:fs'
import { join } from 'node:path'
import { dataDirOf } from '../dataDir'
import { debianPackage } from '../debianPackage'
import type { SimState } from '../state'

export type ClientUpdateMode = 'none' | 'newer' | 'mandatory' | 'bad-digest'
export const CLIENT_UPDATE_MODES: readonly ClientUpdateMode[] = ['none', 'newer', 'mandatory', 'bad-digest']

export const CURRENT_CLIENT_VERSION = '1.0.9'
export const NEWER_CLIENT_VERSION = '1.1.0'

/** Platforms the client asks for, with the installer kind each gets. */
export type ClientPlatform = 'windows' | 'linux'
export const CLIENT_PLATFORMS: readonly ClientPlatform[] = ['windows', 'linux']

interface Installer {
  platform: ClientPlatform
  version: string
  file: string
  sha256: string
  notes: string
  contentType: string
}

interface UpdateState {
  mode: ClientUpdateMode
  /** Platforms this server has installers for; a client of another platform is offered nothing. */
  platforms: Set<ClientPlatform>
  installers: Map<string, Installer>
}

/** A stand-in Windows installer, or a real Debian package for Linux. */
function installerBytes(platform: ClientPlatform, version: string): { file: string; content: Buffer; contentType: string } {
  if (platform === 'windows') {
    return {
      file: `KOVRA_${version}_x64_zh-CN.msi`,
      content: Buffer.from(`KOVRA installer ${version}\n`.padEnd(4096, '.')),
      contentType: 'application/x-msi',
    }
  }
  return {
    file: `KOVRA_${version}_all.deb`,
    content: debianPackage({
      name: 'kovra-sim-update',
      version,
      description: 'KOVRA demo update package from the simulated server',
      files: { 'usr/share/doc/kovra-sim-update/README': `KOVRA demo update ${version}\n` },
    }),
    contentType: 'application/vnd.debian.binary-package',
  }
}

/** Writes an installer into the data folder and records its digest. */
function writeInstaller(state: SimState, platform: ClientPlatform, version: string, notes: string): Installer {
  const folder = join(dataDirOf(state), 'installers')
  mkdirSync(folder, { recursive: true })
  const { file, content, contentType } = installerBytes(platform, version)
  writeFileSync(join(folder, file), content)
  return { platform, version, file, notes, contentType, sha256: createHash('sha256').update(content).digest('hex') }
}

export function clientUpdateState(state: SimState): UpdateState {
  return state.resource('client-update', () => {
    const installers = new Map<string, Installer>()
    for (const platform of CLIENT_PLATFORMS) {
      for (const installer of [
        writeInstaller(state, platform, CURRENT_CLIENT_VERSION, '当前版本'),
        writeInstaller(state, platform, NEWER_CLIENT_VERSION, '修复若干问题，提升任务队列的稳定性。'),
      ]) {
        installers.set(installer.file, installer)
      }
    }
    return { mode: 'none', platforms: new Set(CLIENT_PLATFORMS), installers }
  })
}

/** `platforms`, when given, replaces the platforms the server has installers for. */
export function setClientUpdateMode(state: SimState, mode: ClientUpdateMode, platforms?: readonly ClientPlatform[]): void {
  const updates = clientUpdateState(state)
  updates.mode = mode
  if (platforms) updates.platforms = new Set(platforms)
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

/** The installer the current mode offers to a client of `platform`, if the server has one for it. */
export function offeredInstaller(state: SimState, platform: ClientPlatform = 'windows'): Installer | undefined {
  const { mode, platforms, installers } = clientUpdateState(state)
  if (!platforms.has(platform)) return undefined
  const version = mode === 'none' ? CURRENT_CLIENT_VERSION : NEWER_CLIENT_VERSION
  return [...installers.values()].find((installer) => installer.platform === platform && installer.version === version)
}

function originOf(request: FastifyRequest): string {
  return `${request.protocol}://${request.host}`
}

/** The update answer for a client of `currentVersion` on `platform`. */
export function updateAnswer(state: SimState, currentVersion: string, origin: string, platform: string) {
  const { mode } = clientUpdateState(state)
  const installer = (CLIENT_PLATFORMS as readonly string[]).includes(platform)
    ? offeredInstaller(state, platform as ClientPlatform)
    : undefined
  // Nothing for this platform: nothing to offer.
  if (!installer) return { available: false, version: '', url: '', sha256: '', notes: '', mandatory: false }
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
    return updateAnswer(state, current_version, originOf(request), platform)
  })

  // Needs the caller's credential like every other route: installers are not public.
  app.get<{ Params: { file: string } }>('/client/update/download/:file', async (request, reply) => {
    const installer = updates.installers.get(request.params.file)
    if (!installer) return reply.code(404).send({ detail: '安装包不存在' })
    return reply
      .header('Content-Type', installer.contentType)
      .header('Content-Disposition', `attachment; filename="${installer.file}"`)
      .send(createReadStream(join(dataDirOf(state), 'installers', installer.file)))
  })
}
