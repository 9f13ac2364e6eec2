// The local folder processing results are exported to: a client preference in local storage,
// shared by the settings and the processor page. Empty means "the host's default, once asked".
import { ref, watch } from 'vue'
import { invoke, isDesktopHost } from '@/core/host'

export const EXPORT_FOLDER_KEY = 'kovra-processing-export-dir'

function stored(): string {
  try {
    return localStorage.getItem(EXPORT_FOLDER_KEY) ?? ''
  } catch {
    return ''
  }
}

// One value for the whole interface, so the settings and the processor page agree.
const exportFolder = ref(stored())
watch(
  exportFolder,
  (folder) => {
    try {
      localStorage.setItem(EXPORT_FOLDER_KEY, folder)
    } catch {
      // Not persisted; it holds for this run.
    }
  },
  { flush: 'sync' },
)

export function useExportFolder() {
  return exportFolder
}

/** The folder to export into, or null when there is none (outside the host or the host failed). */
export async function resolveExportFolder(): Promise<string | null> {
  // Local storage is the record both pages write through; read it afresh at each export.
  const chosen = stored().trim() || exportFolder.value.trim()
  if (chosen) return chosen
  if (!isDesktopHost()) return null
  try {
    const answer = String((await invoke<string>('get_default_download_dir')) ?? '').trim()
    if (!answer) return null
    exportFolder.value = answer
    return answer
  } catch {
    return null
  }
}
