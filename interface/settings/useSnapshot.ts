// Unsaved changes by snapshot: the JSON text of a record as last loaded or saved, compared with
// the text of the record as it stands. The empty snapshot (nothing loaded yet) is never dirty.
import { computed, ref } from 'vue'

export function snapshotOf(payload: unknown): string {
  return JSON.stringify(payload)
}

export function isDirty(snapshot: string, payload: unknown): boolean {
  return snapshot !== '' && snapshot !== snapshotOf(payload)
}

/** `payload` answers the record as the panel would send it (normalised where the panel says so). */
export function useSnapshot(payload: () => unknown) {
  const snapshot = ref('')
  const dirty = computed(() => isDirty(snapshot.value, payload()))
  function take(): void {
    snapshot.value = snapshotOf(payload())
  }
  return { snapshot, dirty, take }
}
