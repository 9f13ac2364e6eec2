// Client version, the update check against the server, and handing the installer to the host.
import { computed, ref, shallowRef } from 'vue'
import { buildSettings } from './buildSettings'
import type { ServerConnection } from './connection'
import { hostPlatform, invoke, isDesktopHost } from './host'
import { credentialHeaders, requestWith } from './request'

/** `saved`: the installer was downloaded and verified, but nothing on this desktop opens it; it waits for the user. */
export type ClientUpdateStatus = 'idle' | 'checking' | 'available' | 'latest' | 'failed' | 'downloading' | 'installing' | 'saved'

export interface ClientUpdate {
  available: boolean
  version: string
  url: string
  sha256: string
  notes: string
  mandatory: boolean
  file?: string
}

export interface ClientUpdateHeader {
  name: string
  value: string
}

export interface ClientUpdateDownloadRequest {
  url: string
  sha256: string | null
  file_name: string | null
  headers: ClientUpdateHeader[]
}

export const UNKNOWN_CLIENT_VERSION = '0.1.0'
export const ALREADY_LATEST = '当前已经是最新版本'
export const UPDATE_OUTSIDE_HOST = '请在 Windows 客户端内更新。'
const CHECK_FAILED = '检查更新失败'
const INSTALL_FAILED = '安装更新失败'

/** Only a plain three-number version is sent; anything else reads as the oldest version. */
export function normalizeClientVersion(version: unknown): string {
  const trimmed = typeof version === 'string' ? version.trim() : ''
  return /^\d+\.\d+\.\d+$/.test(trimmed) ? trimmed : UNKNOWN_CLIENT_VERSION
}

function text(value: unknown): string {
  return typeof value === 'string' ? value.trim() : ''
}

export function clientUpdateOf(answer: unknown): ClientUpdate {
  const source = (typeof answer === 'object' && answer !== null ? answer : {}) as Record<string, unknown>
  const version = text(source.version)
  const url = text(source.url)
  const available = source.available === true && version !== '' && url !== ''
  const digest = text(source.sha256)
  const record: ClientUpdate = {
    available,
    version,
    url: available ? url : '',
    sha256: /^[0-9a-f]{64}$/i.test(digest) ? digest.toLowerCase() : '',
    notes: text(source.notes),
    mandatory: available && source.mandatory !== false,
  }
  const file = text(source.file)
  if (file) record.file = file
  return record
}

export function updateDownloadRequest(update: ClientUpdate, connection: ServerConnection): ClientUpdateDownloadRequest {
  return {
    url: update.url,
    sha256: update.sha256 || null,
    file_name: update.file ?? null,
    headers: Object.entries(credentialHeaders(connection))
      .filter(([, value]) => value !== '')
      .map(([name, value]) => ({ name, value })),
  }
}

/** The host's answer when the desktop had no program for the package: where the file stays. */
function savedPathOf(answer: unknown): string | null {
  if (typeof answer !== 'object' || answer === null) return null
  const path = (answer as Record<string, unknown>).saved_path
  return typeof path === 'string' && path !== '' ? path : null
}

/** Said when the verified package waits at `path` for the user to install it. */
export function installerSavedText(path: string): string {
  return `没有找到可以打开安装包的程序，安装包已保存在 ${path}，请手动安装后重新启动 KOVRA。`
}

function messageOf(error: unknown, fallback: string): string {
  return error instanceof Error && error.message ? error.message : typeof error === 'string' && error ? error : fallback
}

/** The client-update members of the `backend` store; `connection` answers the store's current connection. */
export function useClientUpdate(connection: () => ServerConnection) {
  const clientVersion = normalizeClientVersion(buildSettings.appVersion)
  const clientUpdateStatus = ref<ClientUpdateStatus>('idle')
  const clientUpdate = shallowRef<ClientUpdate | null>(null)
  const clientUpdateError = ref<string | null>(null)
  const clientUpdateSavedPath = ref<string | null>(null)
  const clientUpdateAvailable = computed(() => clientUpdate.value?.available === true && clientUpdate.value.url !== '')

  async function checkClientUpdate(): Promise<ClientUpdate> {
    clientUpdateStatus.value = 'checking'
    clientUpdateError.value = null
    try {
      // The host's own platform: a Linux client is offered the Linux package, not the Windows installer.
      const query = new URLSearchParams({ platform: hostPlatform(), current_version: clientVersion })
      const record = clientUpdateOf(await requestWith(connection(), `/client/update?${query}`))
      clientUpdate.value = record
      clientUpdateStatus.value = record.available ? 'available' : 'latest'
      return record
    } catch (error) {
      clientUpdateStatus.value = 'failed'
      clientUpdateError.value = messageOf(error, CHECK_FAILED)
      throw error
    }
  }

  async function installClientUpdate(): Promise<void> {
    if (!clientUpdateAvailable.value) await checkClientUpdate()
    const update = clientUpdate.value
    if (!update?.available || !update.url) throw new Error(ALREADY_LATEST)
    clientUpdateStatus.value = 'downloading'
    clientUpdateError.value = null
    clientUpdateSavedPath.value = null
    try {
      if (!isDesktopHost()) throw new Error(UPDATE_OUTSIDE_HOST)
      const answer = await invoke('download_and_install_update', { request: updateDownloadRequest(update, connection()) })
      clientUpdateSavedPath.value = savedPathOf(answer)
      clientUpdateStatus.value = clientUpdateSavedPath.value ? 'saved' : 'installing'
    } catch (error) {
      clientUpdateStatus.value = 'failed'
      clientUpdateError.value = messageOf(error, INSTALL_FAILED)
      throw error
    }
  }

  return {
    clientVersion,
    clientUpdateStatus,
    clientUpdate,
    clientUpdateError,
    clientUpdateSavedPath,
    clientUpdateAvailable,
    checkClientUpdate,
    installClientUpdate,
  }
}
