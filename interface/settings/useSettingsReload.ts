// A panel's reload: registered with the settings reload registry for the panel's life, run once now.
import { onBeforeUnmount } from 'vue'
import { registerSettingsReloader } from '@/ui/settingsReloaders'

export function useSettingsReload(reload: () => Promise<unknown>): void {
  const unregister = registerSettingsReloader(reload)
  onBeforeUnmount(unregister)
  void reload()
}
