// The client's mirror of the server's task queue and today's workbench figures.
// Realtime events, the board's periodic reload and action answers arrive in any order;
// the version rule keeps the newest copy of each task whichever comes last.
import { defineStore } from 'pinia'
import { computed, ref, shallowRef } from 'vue'
import { useBackendStore } from '@/core/backend'
import { LONG_JOB_TIMEOUT_MS, apiRequest, errorMessageOf, jsonPut, type RequestOptions } from '@/core/request'
import { playFailureTone, playSuccessChime } from '@/ui/sounds'
import {
  isCompletedStatus,
  isTaskRecord,
  taskVersion,
  type DashboardRecord,
  type NewTaskRequest,
  type TaskEditRecord,
  type TaskLogAnswer,
  type TaskRecord,
  type TaskResetAnswer,
} from './taskRecord'
import { mergeTaskList } from './mergeTaskList'
import { EventsDuringLoads } from './eventsDuringLoads'
import { TaskSummaryKeeper, type TaskSummary } from './taskSummary'
import { TaskListReader } from './taskListReader'

const JSON_HEADERS = { 'Content-Type': 'application/json' }
/** Background reads give up after this much silence, so a stalled one never holds the next. */
export const READ_TIMEOUT_MS = 10000
/** ... and after this long in all, so neither does one that drips its answer. */
export const READ_TOTAL_TIMEOUT_MS = 30000
export const TASK_LIST_NOT_ARRAY = '任务列表格式错误：服务端没有返回任务数组'
export const DASHBOARD_NOT_RECORD = '工作台统计格式错误：服务端没有返回统计记录'

/** Settles like `promise`, or fails with the abort reason as soon as `signal` aborts. */
function untilAborted<T>(promise: Promise<T>, signal: AbortSignal | null | undefined): Promise<T> {
  if (!signal) return promise
  return Promise.race([
    promise,
    new Promise<never>((_resolve, reject) => {
      if (signal.aborted) reject(signal.reason)
      signal.addEventListener('abort', () => reject(signal.reason), { once: true })
    }),
  ])
}

export type { TaskSummary } from './taskSummary'

export const useTasksStore = defineStore('tasks', () => {
  const backend = useBackendStore()

  const dashboard = ref<DashboardRecord | null>(null)
  // Records are replaced, never changed in place, so the list is shallow: every change makes
  // a new array (watchers see a new identity) and records stay plain objects (no proxies).
  const tasks = shallowRef<TaskRecord[]>([])
  const loading = ref(false)
  const submitting = ref(false)
  const error = ref<string | null>(null)

  const summaryKeeper = new TaskSummaryKeeper()
  const summary = computed<TaskSummary>(() => summaryKeeper.summaryOf(tasks.value))

  // Reads the list answer in slices and keeps the records of tasks that did not change.
  const listReader = new TaskListReader()
  const eventsDuringLoads = new EventsDuringLoads()

  let dashboardReload: Promise<DashboardRecord> | null = null
  let dashboardWanted = false

  /** Never two GET /dashboard at once: callers during a reload share it and cause exactly one more. */
  function refreshDashboard(): Promise<DashboardRecord> {
    if (dashboardReload) {
      dashboardWanted = true
      return dashboardReload
    }
    dashboardReload = (async () => {
      let failure: unknown
      let obtained: DashboardRecord | null = null
      try {
        do {
          dashboardWanted = false
          try {
            const answer = await apiRequest<unknown>('/dashboard', { timeoutMs: READ_TIMEOUT_MS, totalTimeoutMs: READ_TOTAL_TIMEOUT_MS })
            if (typeof answer !== 'object' || answer === null || Array.isArray(answer)) throw new Error(DASHBOARD_NOT_RECORD)
            dashboard.value = answer as DashboardRecord
            obtained = answer as DashboardRecord
            failure = null
          } catch (caught) {
            failure = caught
          }
        } while (dashboardWanted)
        if (failure) throw failure
        if (!obtained) throw new Error('加载工作台统计失败')
        return obtained
      } finally {
        dashboardReload = null
      }
    })()
    return dashboardReload
  }

  /** Full load; `signal` ends the wait early (the shared dashboard reload goes on for its other callers). */
  async function refresh(options: { silent?: boolean } & Pick<RequestOptions, 'signal'> = {}): Promise<void> {
    const silent = options.silent ?? false
    if (!silent) loading.value = true
    error.value = null
    const mark = eventsDuringLoads.begin()
    try {
      // Both are waited for, so `loading` covers the whole load even when one fails early.
      const [dashboardLoad, listLoad] = await Promise.allSettled([
        untilAborted(refreshDashboard(), options.signal),
        apiRequest<string>('/tasks', {
          timeoutMs: READ_TIMEOUT_MS,
          totalTimeoutMs: READ_TOTAL_TIMEOUT_MS,
          signal: options.signal,
          asText: true,
        }).then((text) => listReader.read(text)),
      ])
      if (dashboardLoad.status === 'rejected') throw dashboardLoad.reason
      if (listLoad.status === 'rejected') throw listLoad.reason
      if (!Array.isArray(listLoad.value)) throw new Error(TASK_LIST_NOT_ARRAY)
      // An unchanged list stays the same array: nothing downstream recomputes.
      tasks.value = mergeTaskList(tasks.value, listLoad.value.filter(isTaskRecord), eventsDuringLoads.since(mark))
    } catch (caught) {
      error.value = errorMessageOf(caught, '加载数据失败')
      throw caught
    } finally {
      eventsDuringLoads.end()
      if (!silent) loading.value = false
    }
  }

  /** Position of each id in the list it was built for; rebuilt when the list changes shape. */
  let positions = new Map<number, number>()
  let positionsOf: TaskRecord[] | null = null

  function positionOf(id: number): number {
    const list = tasks.value
    if (positionsOf !== list) {
      positions = new Map()
      // From the end, so that the first of repeated ids wins.
      for (let index = list.length - 1; index >= 0; index -= 1) positions.set(list[index].id, index)
      positionsOf = list
    }
    return positions.get(id) ?? -1
  }

  /** Merges one task; answers whether it has just become completed. */
  function applyRealtimeTask(task: TaskRecord): boolean {
    if (!isTaskRecord(task)) return false
    const index = positionOf(task.id)
    if (index >= 0 && taskVersion(task) < taskVersion(tasks.value[index])) return false
    eventsDuringLoads.touch(task.id)
    if (index < 0) {
      tasks.value = [task, ...tasks.value]
      return false
    }
    const stored = tasks.value[index]
    const justCompleted = !isCompletedStatus(stored.status) && isCompletedStatus(task.status)
    if (stored.status === 'processing') {
      // Only a run the client watched makes a sound, never a task that was already done.
      const cue = { enabled: backend.soundEnabled, volume: backend.soundVolume }
      if (isCompletedStatus(task.status)) playSuccessChime(cue)
      else if (task.status === 'failed') playFailureTone(cue)
    }
    const next = tasks.value.slice()
    next[index] = task
    // Same shape: the positions stay valid for the new list.
    if (positionsOf === tasks.value) positionsOf = next
    tasks.value = next
    return justCompleted
  }

  function removeRealtimeTask(id: number): void {
    eventsDuringLoads.remove(id)
    tasks.value = tasks.value.filter((task) => task.id !== id)
  }

  async function createTask(record: NewTaskRequest): Promise<TaskRecord | TaskRecord[]> {
    submitting.value = true
    error.value = null
    try {
      const answer = await apiRequest<TaskRecord | TaskRecord[]>('/tasks', {
        method: 'POST',
        headers: JSON_HEADERS,
        body: JSON.stringify(record),
      })
      const created = Array.isArray(answer) ? answer : [answer]
      const title = typeof record.title === 'string' ? record.title.trim() : ''
      for (const task of created) {
        // The server may leave the title to be filled in later; show the typed one meanwhile.
        if (title && task.type === 'publish-item' && !task.title) task.title = title
        applyRealtimeTask(task)
      }
      return created.length === 1 ? created[0] : created
    } catch (caught) {
      error.value = errorMessageOf(caught, '创建任务失败')
      throw caught
    } finally {
      submitting.value = false
    }
  }

  async function updateTask(id: number, record: TaskEditRecord): Promise<TaskRecord> {
    const task = await apiRequest<TaskRecord>(`/tasks/${id}`, jsonPut(record))
    applyRealtimeTask(task)
    return task
  }

  async function retryTask(id: number): Promise<TaskRecord> {
    const task = await apiRequest<TaskRecord>(`/tasks/${id}/retry`, { method: 'POST' })
    applyRealtimeTask(task)
    return task
  }

  async function cancelTask(id: number): Promise<TaskRecord> {
    const task = await apiRequest<TaskRecord>(`/tasks/${id}/cancel`, { method: 'POST' })
    applyRealtimeTask(task)
    return task
  }

  function submitTaskCaptcha(id: number, code: string): Promise<unknown> {
    return apiRequest(`/tasks/${id}/captcha`, { method: 'POST', headers: JSON_HEADERS, body: JSON.stringify({ code }) })
  }

  async function deleteTask(id: number, force = false): Promise<void> {
    await apiRequest(`/tasks/${id}${force ? '?force=true' : ''}`, { method: 'DELETE' })
    removeRealtimeTask(id)
  }

  function loadTaskLogs(id: number): Promise<TaskLogAnswer> {
    return apiRequest<TaskLogAnswer>(`/tasks/${id}/logs`)
  }

  /** The list is left alone: the server announces `tasks.cleared` and the shell reloads. */
  function resetTaskQueue(): Promise<TaskResetAnswer> {
    return apiRequest<TaskResetAnswer>('/tasks/reset', { method: 'POST', timeoutMs: LONG_JOB_TIMEOUT_MS })
  }

  return {
    dashboard,
    tasks,
    loading,
    submitting,
    error,
    summary,
    refresh,
    refreshDashboard,
    applyRealtimeTask,
    removeRealtimeTask,
    createTask,
    updateTask,
    retryTask,
    cancelTask,
    submitTaskCaptcha,
    deleteTask,
    loadTaskLogs,
    resetTaskQueue,
  }
})
