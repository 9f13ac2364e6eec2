import { describe, expect, it } from 'vitest'
import { createNoticeGate, queueNotice, type QueueNoticeInputs } from './queueNotice'

const healthy: QueueNoticeInputs = {
  storeError: null,
  status: 'ready',
  realtimeStatus: 'connected',
  workerState: 'running',
  queuedCount: 0,
}

describe('queue notice', () => {
  it.each<[string, Partial<QueueNoticeInputs>, string | null, string | null]>([
    [
      'a load failure wins over everything',
      { storeError: 'Failed to fetch', status: 'failed', workerState: 'unknown' },
      '服务端连接不上，请确认服务已启动。',
      'danger',
    ],
    ['a blank load failure uses the fallback', { storeError: '  ' }, '队列加载失败，请检查服务连接。', 'danger'],
    ['connecting', { status: 'connecting', realtimeStatus: 'failed' }, '服务端连接中', 'neutral'],
    ['not yet connecting', { status: 'idle' }, '服务端连接中', 'neutral'],
    ['connection failed', { status: 'failed', workerState: 'stopped', queuedCount: 3 }, '服务端未连接', 'warning'],
    ['realtime idle', { realtimeStatus: 'idle' }, '实时同步检查中', 'neutral'],
    ['realtime connecting', { realtimeStatus: 'connecting' }, '实时同步检查中', 'neutral'],
    ['realtime failed', { realtimeStatus: 'failed', workerState: 'unknown' }, '实时同步重连中', 'warning'],
    ['worker state unknown', { workerState: 'unknown' }, '机器人状态检查中', 'neutral'],
    ['worker paused', { workerState: 'paused', queuedCount: 4 }, null, null],
    ['worker starting', { workerState: 'starting' }, null, null],
    ['worker stopping', { workerState: 'stopping' }, '机器人停止中', 'warning'],
    ['worker stopped with queued tasks', { workerState: 'stopped', queuedCount: 1 }, '机器人未运行', 'warning'],
    ['worker stopped, nothing queued', { workerState: 'stopped' }, null, null],
    ['all well', {}, null, null],
  ])('%s', (_case, inputs, text, tone) => {
    const notice = queueNotice({ ...healthy, ...inputs })
    expect(notice ? [notice.text, notice.tone] : [null, null]).toEqual([text, tone])
  })

  it('lets one notice through per 30 s however often it is asked', () => {
    const gate = createNoticeGate()
    const asked = [0, 1, 10_000, 29_999, 30_000, 30_001, 59_999, 60_000].map((at) => [at, gate(at)])
    expect(asked.filter(([, shown]) => shown).map(([at]) => at)).toEqual([0, 30_000, 60_000])
  })
})
