// Where exported results go: the folder the user stored, else the host's default, then stored.
import { invoke, isDesktopHost } from '@/core/host'

export const EXPORT_DIR_STORAGE_KEY = 'kovra-processing-export-dir'

function storage(): Storage | undefined {
  return globalThis.localStorage
}

export function storedExportFolder(): string {
  return (storage()?.getItem(EXPORT_DIR_STORAGE_KEY) ?? '').trim()
}

/** The folder to export into, or null when there is none (outside the host or the host failed). */
export async function resolveExportFolder(): Promise<string | null> {
  const stored = storedExportFolder()
  if (stored) return stored
  if (!isDesktopHost()) return null
  try {
    const answer = String((await invoke<string>('get_default_download_dir')) ?? '').trim()
    if (!answer) return null
    storage()?.setItem(EXPORT_DIR_STORAGE_KEY, answer)
    return answer
  } catch {
    return null
  }
}
