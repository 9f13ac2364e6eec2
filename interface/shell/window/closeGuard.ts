// Terminating running tasks before the window closes: up to three rounds of cancel and refresh.
import type { TaskRecord } from '@/stores/tasks/taskRecord'

export const CLOSE_ROUNDS = 3
export const STILL_RUNNING = '仍有任务正在运行，请稍后再试。'

export function isRunningTask(task: Pick<TaskRecord, 'status'>): boolean {
  return task.status === 'processing' || task.status === 'debugging'
}

export interface TerminateSteps {
  running(): Array<Pick<TaskRecord, 'id'>>
  cancel(id: number): Promise<unknown>
  refresh(): Promise<unknown>
}

/** Answers true when no task runs any more; a failed cancel ends it by throwing. */
export async function terminateRunning(steps: TerminateSteps): Promise<boolean> {
  for (let round = 0; round < CLOSE_ROUNDS; round += 1) {
    const running = steps.running()
    if (running.length === 0) return true
    for (const task of running) await steps.cancel(task.id)
    await steps.refresh().catch(() => undefined)
  }
  return steps.running().length === 0
}
