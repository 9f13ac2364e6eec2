// The two kinds of publishing task as every screen shows them: the new-task menu, the rail while
// a flow is open, and the flow's own heading.
import type { Component } from 'vue'
import { PackagePlus, Sparkles } from 'lucide-vue-next'
import type { TaskKind } from './taskForm'

export interface NewTaskFlowEntry {
  kind: TaskKind
  path: string
  label: string
  description: string
  icon: Component
  tint: string
  /** The rail button's ring and dot while this flow is on screen. */
  ring: string
  dot: string
}

export const NEW_TASK_FLOWS: readonly NewTaskFlowEntry[] = [
  {
    kind: 'publish-item',
    path: '/new/publish-item',
    label: '发布商品',
    description: '一键快速发布商品',
    icon: PackagePlus,
    tint: 'bg-orange-500/15 text-orange-500',
    ring: 'ring-orange-400',
    dot: 'bg-orange-500',
  },
  {
    kind: 'publish-content',
    path: '/new/publish-content',
    label: '发布内容',
    description: '一键快速发布种草内容',
    icon: Sparkles,
    tint: 'bg-emerald-500/15 text-emerald-500',
    ring: 'ring-emerald-400',
    dot: 'bg-emerald-500',
  },
]

export function newTaskFlowOf(path: string): NewTaskFlowEntry | undefined {
  return NEW_TASK_FLOWS.find((entry) => path === entry.path || path.startsWith(`${entry.path}/`))
}

export function newTaskFlowOfKind(kind: TaskKind): NewTaskFlowEntry {
  return NEW_TASK_FLOWS.find((entry) => entry.kind === kind) ?? NEW_TASK_FLOWS[0]
}
