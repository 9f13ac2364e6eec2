// The export folder field: typed (stored at once), picked with the host's folder dialog, or filled
// with the host's download folder while it is blank.
import { invoke, isDesktopHost, pickFolder } from '@/core/host'
import { useExportFolder } from '@/stores/processing/exportFolder'
import { failureMessage, showSettingsResult } from '../saveStatus'

export function useExportFolderChoice() {
  const folder = useExportFolder()

  async function choose(): Promise<void> {
    if (!isDesktopHost()) {
      showSettingsResult(false, '只能在 Windows 客户端内选择文件夹')
      return
    }
    try {
      const picked = await pickFolder('选择默认输出目录')
      if (!picked || !picked.trim()) return
      folder.value = picked
      showSettingsResult(true, '默认输出目录已更新')
    } catch (failure) {
      showSettingsResult(false, '选择文件夹失败', failureMessage(failure))
    }
  }

  async function fillDefault(): Promise<void> {
    if (!isDesktopHost() || folder.value.trim()) return
    try {
      const dir = await invoke<unknown>('get_default_download_dir')
      if (typeof dir === 'string' && dir.trim() && !folder.value.trim()) folder.value = dir
    } catch {
      // No default: the field stays empty until the operator chooses.
    }
  }

  return { folder, choose, fillDefault }
}
