// The floating row menu: opened by a right click (or the keyboard) at the pointer, or by a row's
// "更多" button under that button; kept inside the window, closed by a click elsewhere, a second
// right click, a second press of the button or Escape.
import { onBeforeUnmount, ref, watch, type Ref } from 'vue'
import type { TaskRecord } from '@/stores/tasks/taskRecord'
import { anchoredMenuPosition, rowMenuPosition, type Point, type PointerPosition } from './floatingPlacement'
import { showsLogEntry } from './rowMenuEntries'

export interface RowMenuState extends Point {
  task: TaskRecord
}

export function useRowMenu(logCollectionEnabled: Ref<boolean>) {
  const menu = ref<RowMenuState | null>(null)
  let openingEvent: unknown = null
  let returnFocus: HTMLElement | null = null
  /** The button the menu hangs from: pressing it again closes the menu instead of reopening it. */
  let anchor: HTMLElement | null = null

  const viewport = () => ({ width: window.innerWidth, height: window.innerHeight })

  /** Opens the menu where `place` says; a menu already open closes instead. */
  function toggle(task: TaskRecord, place: (showsLog: boolean) => Point, opener: unknown, from: HTMLElement | null): void {
    if (menu.value) {
      close()
      return
    }
    openingEvent = opener
    anchor = from
    returnFocus = from ?? (document.activeElement as HTMLElement | null)
    menu.value = { ...place(showsLogEntry(task, logCollectionEnabled.value)), task }
  }

  function open(event: PointerPosition, task: TaskRecord): void {
    toggle(task, (showsLog) => rowMenuPosition({ x: event.clientX, y: event.clientY }, showsLog, viewport()), event, null)
  }

  function openFrom(button: HTMLElement, task: TaskRecord): void {
    toggle(task, (showsLog) => anchoredMenuPosition(button.getBoundingClientRect(), showsLog, viewport()), null, button)
  }

  function close(options: { restoreFocus?: boolean } = {}): void {
    if (!menu.value) return
    menu.value = null
    if (options.restoreFocus) returnFocus?.focus?.()
    returnFocus = null
    anchor = null
  }

  function onPointerDown(event: PointerEvent): void {
    // A right press is followed by its context menu event, which decides.
    if (event.button === 2) return
    const target = event.target as Element | null
    if (target?.closest?.('[data-row-menu]') || (anchor && target && anchor.contains(target))) return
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

  return { menu, open, openFrom, close }
}
