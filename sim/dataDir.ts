// The folder for uploaded and processed files (`--data`), and safe paths inside it.
import { mkdtempSync } from 'node:fs'
import { rm } from 'node:fs/promises'
import { tmpdir } from 'node:os'
import { isAbsolute, join, relative, resolve, sep } from 'node:path'
import type { SimState } from './state'

interface DataDir {
  root: string
  /** True when the sim made a temporary folder that it removes again on close. */
  temporary: boolean
}

/** Fixes the data folder of a sim; a temporary one when none is given. */
export function initDataDir(state: SimState, dataDir?: string): DataDir {
  const chosen: DataDir = dataDir
    ? { root: resolve(dataDir), temporary: false }
    : { root: mkdtempSync(join(tmpdir(), 'kovra-sim-')), temporary: true }
  state.resources.set('data-dir', chosen)
  return chosen
}

export function dataDirOf(state: SimState): string {
  return state.resource<DataDir>('data-dir', () => initDataDir(state)).root
}

export async function removeTemporaryDataDir(state: SimState): Promise<void> {
  const dir = state.resources.get('data-dir') as DataDir | undefined
  if (dir?.temporary) await rm(dir.root, { recursive: true, force: true })
}

/** Absolute path of a server path (relative, `/`-separated), or null when it leaves the data folder. */
export function resolveDataPath(state: SimState, serverPath: string): string | null {
  if (!serverPath || serverPath.includes('\0') || isAbsolute(serverPath)) return null
  const root = dataDirOf(state)
  const absolute = resolve(root, serverPath)
  const inside = relative(root, absolute)
  if (!inside || inside.startsWith('..') || isAbsolute(inside)) return null
  return absolute
}

/** The server path of a file inside the data folder. */
export function serverPathOf(state: SimState, absolute: string): string {
  return relative(dataDirOf(state), absolute).split(sep).join('/')
}
