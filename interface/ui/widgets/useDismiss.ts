// Closes a floating element on a pointer press outside the given elements.
import { onBeforeUnmount, watch, type Ref } from 'vue'

export function useDismissOutside(open: Ref<boolean>, inside: () => Array<HTMLElement | null | undefined>, close: () => void): void {
  function onPointerDown(event: Event): void {
    const target = event.target as Node | null
    if (target && inside().some((element) => element?.contains(target))) return
    close()
  }
  watch(
    open,
    (isOpen) => {
      if (isOpen) document.addEventListener('pointerdown', onPointerDown, true)
      else document.removeEventListener('pointerdown', onPointerDown, true)
    },
    { immediate: true },
  )
  onBeforeUnmount(() => document.removeEventListener('pointerdown', onPointerDown, true))
}
