// The floating row menu: opened by a right click (or the keyboard), kept inside the
// window, closed by a click elsewhere, a second right click or Escape.
import { onBeforeUnmount, ref, watch, type Ref } from 'vue'
import type { TaskRecord } from '@/stores/tasks/taskRecord'
import { rowMenuPosition, type Point, type PointerPosition } from './floatingPlacement'
import { showsLogEntry } from './rowMenuEntries'

export interface RowMenuState extends Point {
  task: TaskRecord
}

export function useRowMenu(logCollectionEnabled: Ref<boolean>) {
  const menu = ref<RowMenuState | null>(null)
  let openingEvent: unknown = null
  let returnFocus: HTMLElement | null = null

  function open(event: PointerPosition, task: TaskRecord): void {
    if (menu.value) {
      close()
      return
    }
    openingEvent = event
    returnFocus = document.activeElement as HTMLElement | null
    const position = rowMenuPosition({ x: event.clientX, y: event.clientY }, showsLogEntry(task, logCollectionEnabled.value), {
      width: window.innerWidth,
      height: window.innerHeight,
    })
    menu.value = { ...position, task }
  }

  function close(options: { restoreFocus?: boolean } = {}): void {
    if (!menu.value) return
    menu.value = null
    if (options.restoreFocus) returnFocus?.focus?.()
    returnFocus = null
  }

  function onPointerDown(event: PointerEvent): void {
    // A right press is followed by its context menu event, which decides.
    if (event.button === 2) return
    if ((event.target as Element | null)?.closest?.('[data-row-menu]')) return
    close()
  }
  function onContextMenu(event: Event): void {
    if (event !== openingEvent) close()
  }
  function onKeydown(event: KeyboardEvent): void {
    if (event.key === 'Escape') {
      event.preventDefault()
      close({ restoreFocus: true })
    }
  }
  function onResize(): void {
    close()
  }

  function listen(on: boolean): void {
    if (on) {
      document.addEventListener('pointerdown', onPointerDown, true)
      document.addEventListener('contextmenu', onContextMenu)
      document.addEventListener('keydown', onKeydown)
      window.addEventListener('resize', onResize)
    } else {
      document.removeEventListener('pointerdown', onPointerDown, true)
      document.removeEventListener('contextmenu', onContextMenu)
      document.removeEventListener('keydown', onKeydown)
      window.removeEventListener('resize', onResize)
    }
  }

  watch(
    () => menu.value !== null,
    (isOpen) => listen(isOpen),
  )
  onBeforeUnmount(() => listen(false))

  return { menu, open, close }
}
