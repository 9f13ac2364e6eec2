// The simulated worker's state, shared by the worker routes, the task runner and the test controls.
// Every change is announced as `worker.status` on the realtime channel.
import type { SimState } from './state'

export type WorkerRunState = 'starting' | 'running' | 'paused' | 'stopping' | 'stopped'

export interface WorkerStatus {
  state: string
  control: { paused: boolean }
  runner: { current_task_id: number | null; current_task_ids: number[] }
  updated_at: string
  [field: string]: unknown
}

export type WorkerListener = (status: WorkerStatus) => void

export class SimWorker {
  private paused = false
  private runState: WorkerRunState = 'running'
  private currentTaskIds: number[] = []
  /** Fields laid over the status by the test controls until the next real change. */
  private injected: Record<string, unknown> | null = null
  private updatedAt = new Date().toISOString()
  private readonly listeners = new Set<WorkerListener>()

  constructor(private readonly state: SimState) {}

  status(): WorkerStatus {
    const status: WorkerStatus = {
      state: this.paused ? 'paused' : this.runState,
      control: { paused: this.paused },
      runner: { current_task_id: this.currentTaskIds[0] ?? null, current_task_ids: [...this.currentTaskIds] },
      updated_at: this.updatedAt,
    }
    return this.injected ? { ...status, ...this.injected } : status
  }

  get isPaused(): boolean {
    return this.paused
  }

  /** The task runner asks this before it picks the next task. */
  get acceptsWork(): boolean {
    return !this.paused && this.runState === 'running'
  }

  pause(): WorkerStatus {
    this.paused = true
    return this.changed()
  }

  resume(): WorkerStatus {
    this.paused = false
    this.runState = 'running'
    return this.changed()
  }

  setRunState(runState: WorkerRunState): WorkerStatus {
    this.runState = runState
    return this.changed()
  }

  /** The task (or tasks) the runner is executing; null or an empty list when idle. */
  setCurrentTask(taskId: number | number[] | null): WorkerStatus {
    this.currentTaskIds = taskId === null ? [] : Array.isArray(taskId) ? [...taskId] : [taskId]
    return this.changed()
  }

  /** Test control: announce arbitrary status fields (even an unknown state) until the next real change. */
  inject(fields: Record<string, unknown>): WorkerStatus {
    this.updatedAt = new Date().toISOString()
    this.injected = { ...fields }
    const status = this.status()
    this.announce(status)
    return status
  }

  subscribe(listener: WorkerListener): () => void {
    this.listeners.add(listener)
    return () => this.listeners.delete(listener)
  }

  private changed(): WorkerStatus {
    this.injected = null
    this.updatedAt = new Date().toISOString()
    const status = this.status()
    this.announce(status)
    return status
  }

  private announce(status: WorkerStatus): void {
    for (const listener of [...this.listeners]) listener(status)
    this.state.broadcast('worker.status', { worker: status })
  }
}

export function workerOf(state: SimState): SimWorker {
  return state.resource('worker', () => new SimWorker(state))
}
