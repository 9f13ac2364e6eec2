// The sound and notification preferences kept in local storage.
import { ref, watch } from 'vue'
import { readStored, storedFlag, writeStored } from './storedPreference'

export const SOUND_ENABLED_KEY = 'kovra-sound-enabled'
export const SOUND_VOLUME_KEY = 'kovra-sound-volume'
export const NOTIFICATIONS_ENABLED_KEY = 'kovra-notifications-enabled'

export function clampVolume(value: unknown): number {
  return typeof value === 'number' && Number.isFinite(value) ? Math.min(1, Math.max(0, value)) : 0.5
}

export function useSoundPreferences() {
  const soundEnabled = storedFlag(SOUND_ENABLED_KEY, true)
  const soundVolume = ref(clampVolume(readStored(SOUND_VOLUME_KEY)))
  watch(soundVolume, (value) => writeStored(SOUND_VOLUME_KEY, clampVolume(value)), { flush: 'sync' })
  // Desktop notifications while the window is in the background.
  const notificationsEnabled = storedFlag(NOTIFICATIONS_ENABLED_KEY, true)
  return { soundEnabled, soundVolume, notificationsEnabled }
}
