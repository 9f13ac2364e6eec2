// The row-text rules the board hands to the task list, bound to its clock and cancelling set.
import type { Ref } from 'vue'
import { displayStatus, isActiveDisplayStatus, type DisplayStatus, type TaskRecord } from '@/stores/tasks/taskRecord'
import {
  contentFormTone,
  contentTypeBadges,
  displayMerchantCode,
  formatTaskDate,
  formatTaskId,
  publishKindTone,
  taskDisplayTitle,
  taskItemIds,
  taskPriceLabel,
} from './rowText'
import { contentFormClass } from './rowTones'
import { elapsedFor } from './taskTime'

export interface TaskRowRules {
  formatTaskId: (id: number) => string
  taskDisplayTitle: (task: TaskRecord) => string
  displayStatus: (task: TaskRecord) => DisplayStatus
  isActiveDisplayStatus: (status: DisplayStatus) => boolean
  contentTypeBadges: (task: TaskRecord) => string[]
  getContentTypeClass: (form: string) => string
  getPublishContentBadgeClass: (task: TaskRecord) => string
  taskItemIds: (task: TaskRecord) => string[]
  taskPriceLabel: (task: TaskRecord) => string
  displayMerchantCode: (task: TaskRecord) => string
  formatTaskDate: (value: string | null | undefined) => string
  elapsedFor: (task: TaskRecord) => string
  canEdit: (task: TaskRecord) => boolean
}

/** A running task belongs to the worker; everything else may be edited. */
export function canEditTask(task: TaskRecord): boolean {
  return task.status !== 'processing'
}

export function createTaskRowRules(now: Readonly<Ref<number>>, cancellingIds: ReadonlySet<number>): TaskRowRules {
  return {
    formatTaskId,
    taskDisplayTitle,
    displayStatus: (task) => displayStatus(task, cancellingIds.has(task.id)),
    isActiveDisplayStatus,
    contentTypeBadges,
    getContentTypeClass: (form) => contentFormClass(contentFormTone(form)),
    getPublishContentBadgeClass: (task) => contentFormClass(publishKindTone(task)),
    taskItemIds,
    taskPriceLabel,
    displayMerchantCode,
    formatTaskDate,
    elapsedFor: (task) => elapsedFor(task, now.value),
    canEdit: canEditTask,
  }
}
