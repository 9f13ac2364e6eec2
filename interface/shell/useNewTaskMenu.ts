// Opening rules of the rail's new-task menu. Hovering with a mouse opens it and leaving closes it.
// A click opens a closed menu; a click on a menu that hovering just opened keeps it open (the
// pointer reached the button first, so taking that click as a toggle would shut the menu the user
// is about to use); the next click closes it. Touch has no hover, so only its taps count.
import { nextTick, watch, type Ref } from 'vue'

export function useNewTaskMenu(
  open: Ref<boolean>,
  button: () => HTMLElement | null | undefined,
  menu: () => HTMLElement | null | undefined,
) {
  /** The current opening has had its click: the next one closes the menu. */
  let claimed = false
  watch(open, (isOpen) => {
    if (!isOpen) claimed = false
  })

  function pointerEnter(event: PointerEvent): void {
    if (event.pointerType !== 'touch' && !open.value) open.value = true
  }

  function pointerLeave(event: PointerEvent): void {
    if (event.pointerType !== 'touch') open.value = false
  }

  /** `detail` 0 is a click from the keyboard (Enter or Space): it moves the focus into the menu. */
  function click(event: MouseEvent): void {
    if (open.value && claimed) {
      open.value = false
      return
    }
    open.value = true
    claimed = true
    if (event.detail === 0) void nextTick(() => menuItems()[0]?.focus())
  }

  function menuItems(): HTMLElement[] {
    return [...(menu()?.querySelectorAll<HTMLElement>('[role="menuitem"]') ?? [])]
  }

  /** Escape closes and gives the focus back to the button; arrows move between the entries. */
  function keydown(event: KeyboardEvent): void {
    if (!open.value) return
    if (event.key === 'Escape') {
      event.preventDefault()
      open.value = false
      button()?.focus()
      return
    }
    if (event.key !== 'ArrowDown' && event.key !== 'ArrowUp') return
    const items = menuItems()
    if (items.length === 0) return
    event.preventDefault()
    const current = items.indexOf(document.activeElement as HTMLElement)
    const step = event.key === 'ArrowDown' ? 1 : -1
    items[(current + step + items.length) % items.length]?.focus()
  }

  return { pointerEnter, pointerLeave, click, keydown }
}
