// Events of a few seconds become one batch; the window opens with the first event.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { MAX_KEPT_NOTICES, NoticeBatch, type NoticeBatchContent } from './noticeBatch'
import type { Notice } from './notices'

const notice = (kind: Notice['kind'], id: number): Notice => ({ kind, key: `task:${id}`, name: `任务 #${id}` })

describe('notice batches', () => {
  let delivered: NoticeBatchContent[]
  let batch: NoticeBatch
  beforeEach(() => {
    vi.useFakeTimers()
    delivered = []
    batch = new NoticeBatch((content) => delivered.push(content), 3000)
  })
  afterEach(() => vi.useRealTimers())

  it('gathers events within the window from the first one, then starts a new batch', () => {
    batch.add(notice('task-failed', 1))
    vi.advanceTimersByTime(2000)
    batch.add(notice('task-failed', 2))
    vi.advanceTimersByTime(999)
    batch.add(notice('task-code', 3))
    expect(delivered).toEqual([])
    vi.advanceTimersByTime(1)
    expect(delivered).toHaveLength(1)
    expect(delivered[0].counts).toEqual({ 'task-failed': 2, 'task-code': 1, 'account-code': 0 })
    // the window does not stretch with later events
    batch.add(notice('task-failed', 4))
    vi.advanceTimersByTime(3000)
    expect(delivered.map((d) => d.notices.map((n) => n.key))).toEqual([['task:1', 'task:2', 'task:3'], ['task:4']])
  })

  it('counts the same event once per batch, but the same task in two kinds twice', () => {
    batch.add(notice('task-failed', 1))
    batch.add(notice('task-failed', 1))
    batch.add(notice('task-code', 1))
    vi.advanceTimersByTime(3000)
    expect(delivered[0].counts).toEqual({ 'task-failed': 1, 'task-code': 1, 'account-code': 0 })
  })

  it('keeps a bounded number of events and counts the rest', () => {
    for (let id = 0; id < MAX_KEPT_NOTICES + 50; id += 1) batch.add(notice('task-failed', id))
    vi.advanceTimersByTime(3000)
    expect(delivered[0].notices).toHaveLength(MAX_KEPT_NOTICES)
    expect(delivered[0].counts['task-failed']).toBe(MAX_KEPT_NOTICES + 50)
  })

  it('delivers nothing once cancelled', () => {
    batch.add(notice('task-failed', 1))
    batch.cancel()
    vi.advanceTimersByTime(10000)
    expect(delivered).toEqual([])
  })
})
