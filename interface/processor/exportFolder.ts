// The local folder processing results are exported to: a client preference in local storage.
import { ref, watch } from 'vue'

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
