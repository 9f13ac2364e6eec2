// Reordering by native drag and drop. Drags carrying files are drops of new material, never sorts.
import { ref } from 'vue'

export const DRAG_SORT_TYPE = 'application/x-kovra-drag-sort'

function carriesFiles(event: DragEvent): boolean {
  return Array.from(event.dataTransfer?.types ?? []).includes('Files')
}

export function useDragSort(move: (from: number, to: number) => void) {
  const draggedIndex = ref<number | null>(null)
  const targetIndex = ref<number | null>(null)

  function clear(): void {
    draggedIndex.value = null
    targetIndex.value = null
  }

  function handleDragStart(event: DragEvent, index: number): void {
    if (carriesFiles(event)) return
    event.stopPropagation()
    draggedIndex.value = index
    targetIndex.value = index
    event.dataTransfer?.setData(DRAG_SORT_TYPE, String(index))
    if (event.dataTransfer) event.dataTransfer.effectAllowed = 'move'
  }

  function handleDragOver(event: DragEvent, index: number): void {
    if (draggedIndex.value === null || carriesFiles(event)) return
    event.preventDefault()
    event.stopPropagation()
    targetIndex.value = index
    if (event.dataTransfer) event.dataTransfer.dropEffect = 'move'
  }

  function handleDrop(event: DragEvent, index: number): void {
    if (draggedIndex.value === null || carriesFiles(event)) return
    event.preventDefault()
    event.stopPropagation()
    const from = draggedIndex.value
    try {
      move(from, index)
    } finally {
      clear()
    }
  }

  function handleDragEnd(event: DragEvent): void {
    event.stopPropagation()
    clear()
  }

  return { draggedIndex, targetIndex, handleDragStart, handleDragOver, handleDrop, handleDragEnd }
}

const START_DISTANCE = 8
const STEP_DISTANCE = 3
const MOVE_INTERVAL_MS = 140

/**
 * Reordering by pointer, for tiles that carry their index in `data-<attribute>`: WebKitGTK does
 * not start native drags from every element, so a pressed pointer moving sideways reorders too.
 */
export function usePointerReorder(
  attribute: string,
  move: (from: number, to: number) => void,
  now: () => number = () => performance.now(),
  /** Off: every move over another tile counts, whichever way and however far the pointer went. */
  directional = true,
) {
  let gesture: { index: number; startX: number; startY: number; lastX: number; lastMove: number | null; started: boolean } | null = null

  function onPointerDown(event: PointerEvent, index: number): void {
    if (event.button !== 0) return
    gesture = { index, startX: event.clientX, startY: event.clientY, lastX: event.clientX, lastMove: null, started: false }
  }

  function onPointerMove(event: PointerEvent): void {
    if (!gesture) return
    if (!gesture.started) {
      if (Math.hypot(event.clientX - gesture.startX, event.clientY - gesture.startY) < START_DISTANCE) return
      gesture.started = true
    }
    const dx = event.clientX - gesture.lastX
    if (directional && Math.abs(dx) < STEP_DISTANCE) return
    gesture.lastX = event.clientX
    const under = document.elementFromPoint(event.clientX, event.clientY)?.closest<HTMLElement>(`[data-${attribute}]`)
    const found = Number(under?.dataset[attribute.replace(/-([a-z])/g, (_, c: string) => c.toUpperCase())])
    if (!Number.isInteger(found) || found === gesture.index) return
    if (directional && ((dx > 0 && found < gesture.index) || (dx < 0 && found > gesture.index))) return
    const time = now()
    if (gesture.lastMove !== null && time - gesture.lastMove < MOVE_INTERVAL_MS) return
    move(gesture.index, found)
    gesture.index = found
    gesture.lastMove = time
  }

  function onPointerEnd(): void {
    gesture = null
  }

  return { onPointerDown, onPointerMove, onPointerEnd }
}
