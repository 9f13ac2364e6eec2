// Where the row menu and the error tooltip float, kept inside the window.

export interface Point {
  x: number
  y: number
}

/** What the row menu and the tooltip need of a pointer or keyboard event. */
export interface PointerPosition {
  clientX: number
  clientY: number
}

export interface Viewport {
  width: number
  height: number
}

const MENU_EDGE_GAP = 10

/** The row menu is taller when it offers the log entry. */
export function rowMenuSize(showsLog: boolean): { width: number; height: number } {
  return showsLog ? { width: 150, height: 190 } : { width: 140, height: 150 }
}

export function rowMenuPosition(pointer: Point, showsLog: boolean, viewport: Viewport): Point {
  const { width, height } = rowMenuSize(showsLog)
  return {
    x: pointer.x + width > viewport.width ? viewport.width - width - MENU_EDGE_GAP : pointer.x,
    y: pointer.y + height > viewport.height ? viewport.height - height - MENU_EDGE_GAP : pointer.y,
  }
}

/** The box of the element a menu hangs from, as `getBoundingClientRect` gives it. */
export interface AnchorBox {
  left: number
  top: number
  right: number
  bottom: number
}

const ANCHOR_GAP = 4

/**
 * The row menu opened from a row's "更多" button: below the button with their right edges lined up,
 * above it when there is no room below, and always inside the window.
 */
export function anchoredMenuPosition(anchor: AnchorBox, showsLog: boolean, viewport: Viewport): Point {
  const { width, height } = rowMenuSize(showsLog)
  const x = Math.max(MENU_EDGE_GAP, Math.min(anchor.right - width, viewport.width - width - MENU_EDGE_GAP))
  const below = anchor.bottom + ANCHOR_GAP
  const fitsBelow = below + height <= viewport.height - MENU_EDGE_GAP
  const y = fitsBelow ? below : Math.max(MENU_EDGE_GAP, anchor.top - ANCHOR_GAP - height)
  return { x, y }
}

export function errorTooltipPosition(pointer: Point, viewport: Viewport): Point {
  return { x: Math.min(pointer.x + 14, viewport.width - 340), y: Math.min(pointer.y + 16, viewport.height - 140) }
}
