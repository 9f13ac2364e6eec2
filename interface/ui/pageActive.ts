// `isPageActive`: true while the kept page around the caller is shown, false while it is hidden.
import { onActivated, onDeactivated, readonly, ref, type Ref } from 'vue'

/** Call from a page (or any component inside it); true from creation. */
export function usePageActive(): Readonly<Ref<boolean>> {
  const active = ref(true)
  onActivated(() => (active.value = true))
  onDeactivated(() => (active.value = false))
  return readonly(active)
}
