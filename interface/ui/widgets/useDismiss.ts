// Closes a floating element on a pointer press outside it, or on Escape.
import { onBeforeUnmount, watch, type Ref } from 'vue'
import { anyModalOpen } from './modalStack'

/** Listens on the document for as long as `open` is true. */
function listenWhileOpen<K extends keyof DocumentEventMap>(
  open: Ref<boolean>,
  type: K,
  handler: (event: DocumentEventMap[K]) => void,
  capture: boolean,
): void {
  const stop = () => document.removeEventListener(type, handler, capture)
  watch(
    open,
    (isOpen) => {
      if (isOpen) document.addEventListener(type, handler, capture)
      else stop()
    },
    { immediate: true },
  )
  onBeforeUnmount(stop)
}

export function useDismissOutside(open: Ref<boolean>, inside: () => Array<HTMLElement | null | undefined>, close: () => void): void {
  listenWhileOpen(
    open,
    'pointerdown',
    (event) => {
      const target = event.target as Node | null
      if (target && inside().some((element) => element?.contains(target))) return
      close()
    },
    true,
  )
}

/**
 * Escape pressed anywhere closes it; `close` gives the focus back. A key an inner part already
 * handled (a question inside it) or one meant for an open dialog is left alone.
 */
export function useCloseOnEscape(open: Ref<boolean>, close: () => void): void {
  listenWhileOpen(
    open,
    'keydown',
    (event) => {
      if (event.key !== 'Escape' || event.defaultPrevented || anyModalOpen()) return
      event.preventDefault()
      close()
    },
    false,
  )
}
