// Today's workbench figures: one row per account, counted from the tasks completed today.
import type { FastifyPluginAsync } from 'fastify'
import { callerOf } from '../auth'
import type { SimState } from '../state'
import { isDoneStatus, taskQueueOf, taskTimestamp, type SimTask } from '../taskQueue'

export const PLATFORM_LIST = [
  { id: 'qn', name: '淘宝' },
  { id: 'dy', name: '抖店' },
  { id: 'pdd', name: '拼多多' },
]

export interface DashboardRow {
  key: string
  platform: string
  account: string
  user_id: string
  user_display_name: string
  item_count: number
  content_count: number
  task_count: number
  published_count: number
}

/** Results a finished task produced: one item, or one content piece per published form. */
function resultsOf(task: SimTask): { items: number; contents: number } {
  if (task.type === 'publish-content') {
    const forms = Array.isArray(task.published_content_types) ? task.published_content_types.length : 0
    return { items: 0, contents: Math.max(1, forms) }
  }
  return { items: 1, contents: 0 }
}

export function todayRows(tasks: SimTask[], today = taskTimestamp().slice(0, 10)): DashboardRow[] {
  const rows = new Map<string, DashboardRow>()
  for (const task of tasks) {
    const completedOn = String(task.completed_at ?? '').slice(0, 10)
    if (!isDoneStatus(task.status) || completedOn !== today) continue
    const key = `${task.user_id}:${task.platform}:${task.account}`
    const row = rows.get(key) ?? {
      key,
      platform: task.platform,
      account: task.account,
      user_id: task.user_id,
      user_display_name: task.user_display_name,
      item_count: 0,
      content_count: 0,
      task_count: 0,
      published_count: 0,
    }
    const { items, contents } = resultsOf(task)
    row.item_count += items
    row.content_count += contents
    row.task_count += 1
    row.published_count += items + contents
    rows.set(key, row)
  }
  return [...rows.values()].sort((a, b) => b.published_count - a.published_count || a.key.localeCompare(b.key))
}

export const dashboardRoutes: FastifyPluginAsync<{ state: SimState }> = async (app, { state }) => {
  const queue = taskQueueOf(state)
  app.get('/dashboard', async (request) => {
    state.resource('dashboard-requests', () => ({ count: 0 })).count += 1
    const rows = todayRows(queue.visibleTo(callerOf(request)))
    return { today: { date: taskTimestamp().slice(0, 10), rows }, platforms: PLATFORM_LIST }
  })
}
