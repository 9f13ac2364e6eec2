// The server's task queue in memory: the one place that changes tasks, so every change
// gets a fresh `updated_at` and is announced on the realtime channel.
import type { Caller, SimState } from './state'

export type SimTaskStatus = 'pending' | 'waiting' | 'processing' | 'debugging' | 'completed' | 'success' | 'failed' | 'cancelled'

export interface SimTask {
  id: number
  type: 'publish-item' | 'publish-content'
  title: string
  status: SimTaskStatus
  status_phase?: string
  created_at: string
  updated_at: string
  started_at?: string
  completed_at?: string
  error?: string
  captcha_required?: boolean
  captcha_error?: string
  platform: string
  account: string
  user_id: string
  user_display_name: string
  [field: string]: unknown
}

export interface SimTaskLog {
  created_at: string
  level: string
  stage: string
  message: string
  source: string
  details?: Record<string, unknown>
}

const pad = (value: number, width = 2) => String(value).padStart(width, '0')

/** Local time as "YYYY-MM-DD HH:MM:SS": ordered by time when compared as text. */
export function taskTimestamp(date: Date = new Date()): string {
  return (
    `${date.getFullYear()}-${pad(date.getMonth() + 1)}-${pad(date.getDate())} ` +
    `${pad(date.getHours())}:${pad(date.getMinutes())}:${pad(date.getSeconds())}`
  )
}

export function isRunningStatus(status: string): boolean {
  return status === 'processing' || status === 'debugging'
}

export function isDoneStatus(status: string): boolean {
  return status === 'completed' || status === 'success'
}

export class TaskQueue {
  private readonly tasks = new Map<number, SimTask>()
  private readonly logs = new Map<number, SimTaskLog[]>()
  private nextId = 1

  constructor(private readonly state: SimState) {}

  /** Newest first, as the server lists them. */
  all(): SimTask[] {
    return [...this.tasks.values()].sort((a, b) => b.id - a.id)
  }

  visibleTo(caller: Caller): SimTask[] {
    return this.all().filter((task) => this.canSee(caller, task))
  }

  canSee(caller: Caller, task: SimTask): boolean {
    return caller.user.role === 'admin' || task.user_id === caller.user.id
  }

  get(id: number): SimTask | undefined {
    return this.tasks.get(id)
  }

  /** The oldest pending task: the queue runs first come, first served. */
  nextPending(): SimTask | undefined {
    let next: SimTask | undefined
    for (const task of this.tasks.values()) {
      if (task.status === 'pending' && (!next || task.id < next.id)) next = task
    }
    return next
  }

  /** Adds a task built by the caller; id and timestamps are the queue's. */
  add(fields: Omit<SimTask, 'id' | 'created_at' | 'updated_at'> & { created_at?: string; updated_at?: string }, announce = true): SimTask {
    const now = taskTimestamp()
    const task = { ...fields, id: this.nextId++, created_at: fields.created_at ?? now, updated_at: fields.updated_at ?? now } as SimTask
    this.tasks.set(task.id, task)
    this.log(task.id, 'info', 'queue', '任务已加入队列', undefined, task.created_at)
    if (announce) this.announce('task.created', task)
    return task
  }

  /** Applies a change, stamps it and announces it. Fields set to undefined are removed. */
  update(id: number, changes: Partial<SimTask>): SimTask | undefined {
    const task = this.tasks.get(id)
    if (!task) return undefined
    const next = { ...task, ...changes, updated_at: taskTimestamp() } as SimTask
    for (const [key, value] of Object.entries(next)) if (value === undefined) delete next[key]
    this.tasks.set(id, next)
    this.announce('task.updated', next)
    return next
  }

  /** Test and seed access: replace stored fields as given, without stamping or announcing. */
  overwrite(id: number, fields: Record<string, unknown>): SimTask | undefined {
    const task = this.tasks.get(id)
    if (!task) return undefined
    const next = { ...task, ...fields, id } as SimTask
    this.tasks.set(id, next)
    return next
  }

  remove(id: number): boolean {
    const task = this.tasks.get(id)
    if (!task) return false
    this.tasks.delete(id)
    this.logs.delete(id)
    this.state.broadcast('task.deleted', { task_id: id }, { userId: task.user_id })
    return true
  }

  /** Empties the queue and restarts numbering at 1; answers how many tasks were removed. */
  clear(): number {
    const count = this.tasks.size
    this.tasks.clear()
    this.logs.clear()
    this.nextId = 1
    this.state.broadcast('tasks.cleared')
    return count
  }

  log(id: number, level: string, stage: string, message: string, details?: Record<string, unknown>, at = taskTimestamp()): void {
    const entries = this.logs.get(id) ?? []
    entries.push({ created_at: at, level, stage, message, source: 'worker', ...(details ? { details } : {}) })
    this.logs.set(id, entries)
  }

  logsOf(id: number): SimTaskLog[] {
    return [...(this.logs.get(id) ?? [])]
  }

  private announce(type: 'task.created' | 'task.updated', task: SimTask): void {
    this.state.broadcast(type, { task }, { userId: task.user_id })
  }
}

export function taskQueueOf(state: SimState): TaskQueue {
  return state.resource('task-queue', () => new TaskQueue(state))
}
