// Preferences kept in local storage as JSON: read once, written on every change.
import { ref, watch, type Ref } from 'vue'

export function readStored(key: string): unknown {
  try {
    const raw = globalThis.localStorage?.getItem(key)
    return raw === null || raw === undefined ? undefined : JSON.parse(raw)
  } catch {
    return undefined
  }
}

export function writeStored(key: string, value: unknown): void {
  try {
    globalThis.localStorage?.setItem(key, JSON.stringify(value))
  } catch {
    // Storage disabled: the preference holds for this page.
  }
}

/** An on/off preference; anything but a stored boolean reads as `fallback`. */
export function storedFlag(key: string, fallback: boolean): Ref<boolean> {
  const stored = readStored(key)
  const flag = ref(typeof stored === 'boolean' ? stored : fallback)
  watch(flag, (value) => writeStored(key, value === true), { flush: 'sync' })
  return flag
}
