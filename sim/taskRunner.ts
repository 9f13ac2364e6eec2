// The simulated publishing robot: takes pending tasks one at a time while the queue is not
// paused and moves each through its phases to `completed` or `failed`, sometimes stopping
// to wait for a text-message code. `speed` divides every wait.
import type { RealtimeEvent, SimState } from './state'
import { taskQueueOf, taskTimestamp, type SimTask, type TaskQueue } from './taskQueue'
import { workerOf, type SimWorker } from './workerState'
import { simSpeedOf } from './simSpeed'

export type RunOutcome = 'completed' | 'failed' | 'captcha' | 'debugging'

const PHASES = ['preparing', 'downloading', 'processing', 'publishing'] as const
type Phase = (typeof PHASES)[number]

/** Milliseconds each phase takes at speed 1. */
const PHASE_MS: Record<Phase, number> = { preparing: 1200, downloading: 2000, processing: 2500, publishing: 2000 }
const CAPTCHA_TIMEOUT_MS = 120_000
/** However fast the sim runs, a person gets this long to type a code. */
const CAPTCHA_MINIMUM_WAIT_MS = 5_000

export const WRONG_CAPTCHA_CODE = '000000'

const FAILURES: ReadonlyArray<{ message: string; raw: string; kind: string }> = [
  {
    message: '发布商品失败：规格值尺码信息未填写正确',
    raw: 'sku size values rejected by the shop back office',
    kind: 'PublishValidationError',
  },
  { message: '商品主图上传超时，请稍后重试', raw: 'Timeout 30000ms exceeded while uploading main picture', kind: 'TimeoutError' },
  { message: '裁剪未生成素材：crop_no_media', raw: 'crop_no_media: auto-crop reported failure', kind: 'CropError' },
  {
    message: '账号登录状态已失效，请在账号管理中重新登录',
    raw: 'session cookie expired for the seller account',
    kind: 'LoginExpiredError',
  },
]

class Aborted extends Error {}

interface ActiveRun {
  taskId: number
  abort: AbortController
  /** Set while the task waits for a code: takes it, answers whether it was accepted. */
  offerCode?: (code: string) => boolean
}

export class TaskRunner {
  private readonly queue: TaskQueue
  private readonly worker: SimWorker
  private readonly scheduledOutcomes: RunOutcome[] = []
  private active: ActiveRun | null = null
  private looping = false
  private closed = false
  private readonly unsubscribe: Array<() => void> = []

  constructor(
    private readonly state: SimState,
    private readonly speed: number,
  ) {
    this.queue = taskQueueOf(state)
    this.worker = workerOf(state)
  }

  start(): void {
    this.unsubscribe.push(this.worker.subscribe(() => this.kick()))
    const onEvent = (event: RealtimeEvent) => {
      if (event.type === 'task.created' || event.type === 'task.updated') this.kick()
    }
    this.state.events.on('event', onEvent)
    this.unsubscribe.push(() => this.state.events.off('event', onEvent))
    this.kick()
  }

  close(): void {
    this.closed = true
    for (const stop of this.unsubscribe.splice(0)) stop()
    this.active?.abort.abort()
  }

  /** Test control: the outcomes of the next runs, in order; afterwards the usual mix. */
  scheduleOutcomes(outcomes: RunOutcome[]): void {
    this.scheduledOutcomes.push(...outcomes)
  }

  get currentTaskId(): number | null {
    return this.active?.taskId ?? null
  }

  /** Stops the run of a task that is being cancelled or deleted. */
  abort(taskId: number): void {
    if (this.active?.taskId === taskId) this.active.abort.abort()
  }

  /** Hands a code to the task waiting for it; false when it was refused or nothing waits. */
  offerCaptcha(taskId: number, code: string): boolean {
    if (this.active?.taskId !== taskId || !this.active.offerCode) return false
    return this.active.offerCode(code)
  }

  private kick(): void {
    if (this.looping || this.closed) return
    this.looping = true
    this.loop()
      .catch((error: unknown) => console.error('task runner stopped on an unexpected error', error))
      .finally(() => {
        this.looping = false
      })
  }

  private async loop(): Promise<void> {
    while (!this.closed && this.worker.acceptsWork) {
      // A task left running (seeded, or by a restart) continues where it stood.
      const task = this.queue.all().find((candidate) => candidate.status === 'processing') ?? this.queue.nextPending()
      if (!task) return
      await this.run(task)
    }
  }

  private outcomeFor(task: SimTask): RunOutcome {
    const scheduled = this.scheduledOutcomes.shift()
    if (scheduled) return scheduled
    // A believable, repeatable mix: one in five fails, some user-space logins ask for a code.
    if (task.id % 5 === 4) return task.headed ? 'debugging' : 'failed'
    if (task.user_id !== 'admin' && task.id % 4 === 2) return 'captcha'
    return 'completed'
  }

  private async run(task: SimTask): Promise<void> {
    const run: ActiveRun = { taskId: task.id, abort: new AbortController() }
    this.active = run
    this.worker.setCurrentTask(task.id)
    const outcome = this.outcomeFor(task)
    const resumedPhase = task.status === 'processing' ? PHASES.indexOf(task.status_phase as Phase) : -1
    try {
      if (resumedPhase < 0) {
        this.queue.update(task.id, {
          status: 'processing',
          status_phase: 'preparing',
          started_at: taskTimestamp(),
          completed_at: undefined,
          error: undefined,
          captcha_required: undefined,
          captcha_error: undefined,
        })
      }
      let previous = Date.now()
      for (const [index, phase] of PHASES.entries()) {
        if (index < resumedPhase) continue
        if (index > 0 && index !== resumedPhase) this.queue.update(task.id, { status_phase: phase, ...this.generatedTitle(task.id, phase) })
        this.queue.log(task.id, 'info', phase, `进入阶段：${phase}`, {
          duration_ms: Math.round(PHASE_MS[phase] / this.speed),
          since_previous_ms: Date.now() - previous,
          function: `run_${phase}`,
          line: String(100 + index * 40),
          action: phase,
        })
        previous = Date.now()
        await this.wait(PHASE_MS[phase], run.abort.signal)
        if (phase === 'publishing' && outcome === 'captcha' && !(await this.awaitCaptcha(task.id, run))) return
      }
      this.finish(task.id, outcome)
    } catch (caught) {
      if (!(caught instanceof Aborted)) throw caught
      this.queue.log(task.id, 'warning', 'cancel', '任务已被中止')
    } finally {
      this.active = null
      this.worker.setCurrentTask(null)
    }
  }

  /** An item whose title the model rewrites gets it while its materials are processed. */
  private generatedTitle(taskId: number, phase: Phase): { title?: string } {
    const task = this.queue.get(taskId)
    if (phase !== 'processing' || !task?.ai_generate_title || task.title) return {}
    const requested = String(task.requested_title ?? '').trim()
    return requested ? { title: `【新款】${requested}` } : {}
  }

  private finish(taskId: number, outcome: RunOutcome): void {
    const task = this.queue.get(taskId)
    if (!task) return
    if (outcome === 'failed' || outcome === 'debugging') {
      const failure = FAILURES[taskId % FAILURES.length]
      this.queue.log(taskId, 'error', 'publishing', failure.message, {
        result: 'failed',
        原始信息: failure.raw,
        错误类型: failure.kind,
        堆栈: `Traceback (most recent call last):\n  File "worker/publish.py", line 212, in publish\n${failure.kind}: ${failure.raw}`,
      })
      this.queue.update(taskId, {
        status: outcome === 'debugging' ? 'debugging' : 'failed',
        status_phase: undefined,
        error: failure.message,
        completed_at: taskTimestamp(),
      })
      return
    }
    this.queue.log(taskId, 'info', 'publishing', '发布完成', { result: 'success' })
    this.queue.update(taskId, {
      status: 'completed',
      status_phase: undefined,
      completed_at: taskTimestamp(),
      ...(task.type === 'publish-content' ? { published_content_types: publishedForms(task) } : {}),
    })
  }

  /** Waits for an accepted code; false when none came in time and the task failed. */
  private async awaitCaptcha(taskId: number, run: ActiveRun): Promise<boolean> {
    this.queue.update(taskId, { status_phase: 'awaiting_captcha', captcha_required: true, captcha_error: undefined })
    this.queue.log(taskId, 'warning', 'login', '发布登录需要短信验证码')
    const timeout = new AbortController()
    const stopTimeout = () => timeout.abort()
    run.abort.signal.addEventListener('abort', stopTimeout, { once: true })
    const accepted = new Promise<boolean>((resolve) => {
      run.offerCode = (code) => {
        if (code === WRONG_CAPTCHA_CODE) {
          this.queue.update(taskId, { captcha_error: '验证码错误，请重新输入' })
          return false
        }
        this.queue.update(taskId, { status_phase: 'publishing', captcha_required: false, captcha_error: undefined })
        this.queue.log(taskId, 'info', 'login', '验证码已提交，继续登录')
        resolve(true)
        return true
      }
    })
    const expired = this.wait(Math.max(CAPTCHA_TIMEOUT_MS, CAPTCHA_MINIMUM_WAIT_MS * this.speed), timeout.signal).then(
      () => false,
      () => true,
    )
    try {
      if (!(await Promise.race([accepted, expired]))) {
        this.queue.log(taskId, 'error', 'login', '等待短信验证码超时')
        this.queue.update(taskId, {
          status: 'failed',
          status_phase: undefined,
          captcha_required: false,
          error: '等待短信验证码超时',
          completed_at: taskTimestamp(),
        })
        return false
      }
    } finally {
      run.offerCode = undefined
      run.abort.signal.removeEventListener('abort', stopTimeout)
      timeout.abort()
    }
    if (run.abort.signal.aborted) throw new Aborted()
    await this.wait(PHASE_MS.publishing / 2, run.abort.signal)
    return true
  }

  private wait(ms: number, signal: AbortSignal): Promise<void> {
    return new Promise((resolve, reject) => {
      if (signal.aborted) return reject(new Aborted())
      const timer = setTimeout(() => {
        signal.removeEventListener('abort', onAbort)
        resolve()
      }, ms / this.speed)
      const onAbort = () => {
        clearTimeout(timer)
        reject(new Aborted())
      }
      signal.addEventListener('abort', onAbort, { once: true })
    })
  }
}

function publishedForms(task: SimTask): string[] {
  const hasVideo = Array.isArray(task.videos) && task.videos.length > 0
  return [String(task.content_type || '种草'), hasVideo ? '短视频' : '图文']
}

/** Stops a task where it stands and marks it cancelled, as a user's cancel does. */
export function cancelTask(state: SimState, task: SimTask): SimTask | undefined {
  const queue = taskQueueOf(state)
  taskRunnerOf(state).abort(task.id)
  queue.log(task.id, 'warning', 'cancel', task.status === 'debugging' ? '浏览器已强制关闭' : '任务已被用户取消')
  return queue.update(task.id, {
    status: 'cancelled',
    status_phase: undefined,
    captcha_required: undefined,
    captcha_error: undefined,
    completed_at: taskTimestamp(),
  })
}

export function taskRunnerOf(state: SimState): TaskRunner {
  return state.resource('task-runner', () => new TaskRunner(state, simSpeedOf(state)))
}
