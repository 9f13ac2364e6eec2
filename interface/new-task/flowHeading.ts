// Which flow the page is: its name and colours, as the new-task menu shows them.
import type { Component } from 'vue'
import { PackagePlus, Sparkles } from 'lucide-vue-next'
import type { TaskKind } from '@/publish-form/taskForm'

export interface FlowHeading {
  title: string
  icon: Component
  tint: string
}

export function flowHeading(kind: TaskKind): FlowHeading {
  return kind === 'publish-content'
    ? { title: '发布内容', icon: Sparkles, tint: 'bg-emerald-500/15 text-emerald-600 dark:text-emerald-400' }
    : { title: '发布商品', icon: PackagePlus, tint: 'bg-orange-500/15 text-orange-600 dark:text-orange-400' }
}

/** The first field of step 2: the first account when any is listed, else the first option. */
export const FIRST_OPTION_FIELD = '[data-flow-accounts] [role="checkbox"], #goods-title, [aria-label="内容类型"] button'
