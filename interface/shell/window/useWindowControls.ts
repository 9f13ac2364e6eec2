// The frameless window's own controls, through the host (they do nothing outside it).
import { onBeforeUnmount, onMounted, ref } from 'vue'
import { hostWindow, isDesktopHost, listenHostEvent } from '@/core/host'

export function useWindowControls() {
  const inHost = isDesktopHost()
  const maximized = ref(false)
  let stopListening: (() => void) | null = null
  let unmounted = false

  async function readMaximized(): Promise<void> {
    maximized.value = await hostWindow.isMaximized()
  }

  onMounted(async () => {
    if (!inHost) return
    void readMaximized()
    const stop = await listenHostEvent('window-resized', () => void readMaximized())
    if (unmounted) stop()
    else stopListening = stop
  })
  onBeforeUnmount(() => {
    unmounted = true
    stopListening?.()
  })

  /** Starts moving the window from a press on a drag area (primary button, not the second click of a double-click). */
  function dragFrom(event: PointerEvent): void {
    if (event.button !== 0 || event.detail > 1) return
    void hostWindow.startDragging()
  }

  return {
    inHost,
    maximized,
    minimize: () => void hostWindow.minimize(),
    toggleMaximize: () => void hostWindow.toggleMaximize(),
    dragFrom,
  }
}

export type WindowControls = ReturnType<typeof useWindowControls>
