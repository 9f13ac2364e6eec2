// The board's selected rows, kept as ids so a refreshed list keeps them; only rows in view count.
import { computed, shallowRef, type Ref } from 'vue'
import type { TaskRecord } from '@/stores/tasks/taskRecord'
import { EMPTY_SELECTION, clickRow, extendTo, type RowSelection, type SelectGesture } from './rowSelection'

export function useBoardSelection(visibleTasks: Readonly<Ref<readonly TaskRecord[]>>) {
  const selection = shallowRef<RowSelection>(EMPTY_SELECTION)
  const order = computed(() => visibleTasks.value.map((task) => task.id))
  const selectedIds = computed(() => selection.value.ids)
  /** The selected tasks among the rows shown, in row order: what the bulk actions act on. */
  const selectedTasks = computed(() =>
    selection.value.ids.size === 0 ? [] : visibleTasks.value.filter((task) => selection.value.ids.has(task.id)),
  )

  function click(id: number, gesture: SelectGesture): void {
    selection.value = clickRow(selection.value, order.value, id, gesture)
  }

  function extend(from: number, to: number): void {
    selection.value = extendTo(selection.value, order.value, from, to)
  }

  /** A move without Shift sets where the next Shift range starts. */
  function anchorAt(id: number): void {
    if (selection.value.anchor !== id) selection.value = { ids: selection.value.ids, anchor: id }
  }

  function selectAll(): void {
    selection.value = { ids: new Set(order.value), anchor: selection.value.anchor }
  }

  function clear(): void {
    if (selection.value.ids.size > 0) selection.value = { ids: new Set(), anchor: selection.value.anchor }
  }

  function drop(ids: readonly number[]): void {
    if (ids.length === 0) return
    const next = new Set(selection.value.ids)
    for (const id of ids) next.delete(id)
    selection.value = { ids: next, anchor: selection.value.anchor }
  }

  return { selectedIds, selectedTasks, click, extend, anchorAt, selectAll, clear, drop }
}
