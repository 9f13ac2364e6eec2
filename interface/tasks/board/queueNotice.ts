// The queue notice: the connection and worker situation, as at most one toast.
import { taskErrorText } from './taskErrorText'

export type NoticeTone = 'danger' | 'neutral' | 'warning'

export interface QueueNotice {
  text: string
  detail?: string
  tone: NoticeTone
}

export interface QueueNoticeInputs {
  storeError: string | null
  status: string
  realtimeStatus: string
  workerState: string
  queuedCount: number
}

export const NOTICE_INTERVAL_MS = 30_000
export const NOTICE_DURATION_MS = 3_000

export function queueNotice(inputs: QueueNoticeInputs): QueueNotice | null {
  if (inputs.storeError) {
    return { text: taskErrorText(inputs.storeError, '队列加载失败，请检查服务连接。'), tone: 'danger' }
  }
  if (inputs.status === 'idle' || inputs.status === 'connecting') {
    return { text: '服务端连接中', detail: '队列数据正在同步，页面会自动刷新。', tone: 'neutral' }
  }
  if (inputs.status === 'failed') {
    return { text: '服务端未连接', detail: '连接恢复后会继续同步队列，不代表任务本身失败。', tone: 'warning' }
  }
  if (inputs.realtimeStatus === 'idle' || inputs.realtimeStatus === 'connecting') {
    return { text: '实时同步检查中', detail: '任务列表仍会定时刷新。', tone: 'neutral' }
  }
  if (inputs.realtimeStatus === 'failed') {
    return { text: '实时同步重连中', detail: '实时通道异常时，页面仍会定时拉取最新任务。', tone: 'warning' }
  }
  switch (inputs.workerState) {
    case 'unknown':
      return { text: '机器人状态检查中', detail: '正在确认队列执行器，不代表任务失败。', tone: 'neutral' }
    case 'stopping':
      return { text: '机器人停止中', detail: '正在收尾当前队列状态。', tone: 'warning' }
    case 'stopped':
      return inputs.queuedCount > 0 ? { text: '机器人未运行', detail: '已有任务在排队，启动机器人后会执行。', tone: 'warning' } : null
    default:
      return null
  }
}

/** Lets a notice through at most once per interval, whatever asks for it. */
export function createNoticeGate(intervalMs = NOTICE_INTERVAL_MS): (now: number) => boolean {
  let lastShown: number | null = null
  return (now) => {
    if (lastShown !== null && now - lastShown < intervalMs) return false
    lastShown = now
    return true
  }
}
