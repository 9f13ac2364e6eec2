// The floating red note that explains a failed task while the pointer is over its status.
import { ref } from 'vue'
import type { TaskRecord } from '@/stores/tasks/taskRecord'
import { errorTooltipPosition, type Point, type PointerPosition } from './floatingPlacement'
import { taskErrorText } from './taskErrorText'

export interface ErrorTooltipState extends Point {
  text: string
}

function viewport() {
  return { width: window.innerWidth, height: window.innerHeight }
}

/** A debugging run kept its browser open, so its fallback points to the log. */
export function errorTooltipText(task: TaskRecord): string {
  const fallback = task.status === 'debugging' ? '浏览器已保留，请查看任务日志。' : '任务失败，请检查日志或稍后重试。'
  return taskErrorText(task.error, fallback)
}

export function useErrorTooltip() {
  const tooltip = ref<ErrorTooltipState | null>(null)

  function show(event: PointerPosition, task: TaskRecord): void {
    tooltip.value = { text: errorTooltipText(task), ...errorTooltipPosition({ x: event.clientX, y: event.clientY }, viewport()) }
  }

  function move(event: PointerPosition): void {
    if (tooltip.value) tooltip.value = { ...tooltip.value, ...errorTooltipPosition({ x: event.clientX, y: event.clientY }, viewport()) }
  }

  function hide(): void {
    tooltip.value = null
  }

  return { tooltip, show, move, hide }
}
