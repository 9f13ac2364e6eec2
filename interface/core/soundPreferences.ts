// The sound preferences kept in local storage.
import { ref, watch } from 'vue'

export const SOUND_ENABLED_KEY = 'kovra-sound-enabled'
export const SOUND_VOLUME_KEY = 'kovra-sound-volume'

function readStored(key: string): unknown {
  try {
    const raw = globalThis.localStorage?.getItem(key)
    return raw === null || raw === undefined ? undefined : JSON.parse(raw)
  } catch {
    return undefined
  }
}

function writeStored(key: string, value: unknown): void {
  try {
    globalThis.localStorage?.setItem(key, JSON.stringify(value))
  } catch {
    // Storage disabled: the preference holds for this page.
  }
}

export function clampVolume(value: unknown): number {
  return typeof value === 'number' && Number.isFinite(value) ? Math.min(1, Math.max(0, value)) : 0.5
}

export function useSoundPreferences() {
  const storedEnabled = readStored(SOUND_ENABLED_KEY)
  const soundEnabled = ref(typeof storedEnabled === 'boolean' ? storedEnabled : true)
  const soundVolume = ref(clampVolume(readStored(SOUND_VOLUME_KEY)))
  watch(soundEnabled, (value) => writeStored(SOUND_ENABLED_KEY, value === true), { flush: 'sync' })
  watch(soundVolume, (value) => writeStored(SOUND_VOLUME_KEY, clampVolume(value)), { flush: 'sync' })
  return { soundEnabled, soundVolume }
}
