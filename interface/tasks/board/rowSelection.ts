// Row selection of the board: click, Ctrl/Shift click and Shift+arrows, over the rows in view order.

export interface RowSelection {
  ids: ReadonlySet<number>
  /** Where a Shift range starts: the last row clicked or moved to without Shift. */
  anchor: number | null
}

export const EMPTY_SELECTION: RowSelection = { ids: new Set(), anchor: null }

export interface SelectGesture {
  shift: boolean
  /** Ctrl, or Cmd on a Mac keyboard. */
  toggle: boolean
}

function rangeIds(order: readonly number[], from: number | null, to: number): number[] {
  const end = order.indexOf(to)
  const startAt = from === null ? -1 : order.indexOf(from)
  const start = startAt < 0 ? end : startAt
  if (end < 0) return []
  return order.slice(Math.min(start, end), Math.max(start, end) + 1)
}

/** A click on the row `id`: plain clicks clear the selection, Ctrl toggles, Shift selects a range. */
export function clickRow(selection: RowSelection, order: readonly number[], id: number, gesture: SelectGesture): RowSelection {
  if (gesture.shift) {
    const range = rangeIds(order, selection.anchor, id)
    const ids = gesture.toggle ? new Set([...selection.ids, ...range]) : new Set(range)
    return { ids, anchor: selection.anchor ?? id }
  }
  if (gesture.toggle) {
    const ids = new Set(selection.ids)
    if (ids.has(id)) ids.delete(id)
    else ids.add(id)
    return { ids, anchor: id }
  }
  return { ids: new Set(), anchor: id }
}

/** Shift+arrow to the row `id`: the range from the anchor to it becomes the selection. */
export function extendTo(selection: RowSelection, order: readonly number[], from: number, id: number): RowSelection {
  const anchor = selection.anchor ?? from
  return { ids: new Set(rangeIds(order, anchor, id)), anchor }
}

/** The selected ids still among the rows, in row order. */
export function selectedInOrder(selection: RowSelection, order: readonly number[]): number[] {
  if (selection.ids.size === 0) return []
  return order.filter((id) => selection.ids.has(id))
}
