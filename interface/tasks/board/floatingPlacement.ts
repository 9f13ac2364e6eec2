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

export function errorTooltipPosition(pointer: Point, viewport: Viewport): Point {
  return { x: Math.min(pointer.x + 14, viewport.width - 340), y: Math.min(pointer.y + 16, viewport.height - 140) }
}
