// How the worker is shown: tones, icons and titles of the status button and worker card.
import type { WorkerState } from '@/core/worker'

export type TogglePending = 'starting' | 'pausing' | null
export type Tone = 'grey' | 'green' | 'amber' | 'blue' | 'rose'
export type WorkerIcon = 'alert' | 'play' | 'square' | 'pause' | 'activity' | 'circle-dot' | 'power-off'

export interface WorkerFacts {
  ready: boolean
  admin: boolean
  state: WorkerState
  /** `workerPaused` of the backend store. */
  workerPaused: boolean
  queueControlPending: boolean
  pending: TogglePending
  busy: boolean
  /** The pointer is over the start/stop button. */
  hovered: boolean
}

export interface WorkerDerived {
  starting: boolean
  pausing: boolean
  paused: boolean
  /** Hovering counts only for operators: other users see no change. */
  operatorHover: boolean
}

export function deriveWorker(f: WorkerFacts): WorkerDerived {
  return {
    starting: f.pending === 'starting' || f.state === 'starting' || (f.queueControlPending && f.workerPaused),
    pausing: f.pending === 'pausing' || (f.queueControlPending && !f.workerPaused),
    paused: f.workerPaused || f.state === 'paused',
    operatorHover: f.admin && f.hovered,
  }
}

/** Colour and pulse of the robot icon (rail button and card). */
export function workerTone(f: WorkerFacts): { tone: Tone; pulse: boolean } {
  const d = deriveWorker(f)
  if (!f.ready) return { tone: 'grey', pulse: false }
  if (d.starting) return { tone: 'green', pulse: true }
  if (d.pausing) return { tone: 'amber', pulse: true }
  if (f.state === 'running' && f.busy) return { tone: 'blue', pulse: true }
  if (f.state === 'running') return { tone: 'green', pulse: false }
  if (f.state === 'paused') return { tone: 'amber', pulse: false }
  if (f.state === 'stopping') return { tone: 'amber', pulse: true }
  return { tone: 'grey', pulse: false }
}

/** The round badge behind the robot icon in the card; `glow` also pulses. */
export function workerBadge(f: WorkerFacts): { tone: Tone; glow: boolean } {
  const d = deriveWorker(f)
  if (!f.ready) return { tone: 'grey', glow: false }
  if (d.starting) return { tone: 'green', glow: true }
  if (d.pausing || d.paused || f.state === 'stopping' || f.state === 'stopped') return { tone: 'amber', glow: false }
  if (f.state === 'running' && f.busy) return { tone: 'blue', glow: true }
  if (f.state === 'running') return { tone: 'green', glow: false }
  return { tone: 'grey', glow: false }
}

export function toggleIcon(f: WorkerFacts): WorkerIcon {
  const d = deriveWorker(f)
  if (!f.ready) return 'alert'
  if (d.operatorHover) {
    if (d.paused || f.state === 'stopping' || f.state === 'stopped') return 'play'
    if (f.state === 'running' || f.state === 'starting') return 'square'
  }
  if (d.starting) return 'play'
  if (d.pausing || f.state === 'stopping') return 'square'
  if (d.paused) return 'pause'
  if (f.state === 'running') return f.busy ? 'activity' : 'circle-dot'
  if (f.state === 'stopped') return 'power-off'
  return 'alert'
}

export function toggleTone(f: WorkerFacts): Tone {
  const d = deriveWorker(f)
  if (d.operatorHover) {
    if (d.paused || f.state === 'stopping' || f.state === 'stopped') return 'green'
    if (f.state === 'running' || f.state === 'starting') return 'rose'
  }
  if (f.state === 'running' && f.busy) return 'blue'
  if (f.state === 'running' || d.starting) return 'green'
  if (d.paused || d.pausing || f.state === 'stopping') return 'amber'
  return 'grey'
}

/** The button's background is grey before anything else in these cases. */
export function toggleBackgroundGrey(f: WorkerFacts): boolean {
  return !f.ready || f.state === 'unknown' || f.state === 'stopped'
}

export function toggleTitle(f: WorkerFacts): string {
  const d = deriveWorker(f)
  if (d.starting) return f.admin ? '正在启动机器人' : '机器人启动中'
  if (d.pausing) return f.admin ? '机器人停止中' : '机器人暂停中'
  if (f.state === 'stopping') return '机器人停止中'
  if (d.operatorHover) return d.paused || f.state === 'stopped' ? '启动机器人' : '停止机器人'
  if (!f.admin && d.paused) return '机器人已暂停'
  if (f.state === 'running') return f.busy ? '机器人运行中' : f.admin ? '机器人空闲中' : '机器人空闲'
  if (f.admin ? d.paused || f.state === 'stopped' : f.state === 'stopped') return '机器人已关闭'
  return '机器人状态未知'
}
