// Bulk actions against a real sim: a few requests at a time, progress, refusals summed up by
// reason, and a stop that starts no more requests.
import { afterEach, describe, expect, it, vi } from 'vitest'
import { useSimBackend } from '@/testing/simBackend'
import { OPERATOR_DEVICE } from '@/testing/spacesSim'
import { taskQueueOf } from '../../../sim/taskQueue'
import { workerOf } from '../../../sim/workerState'
import { useTasksStore } from '@/stores/tasks/store'
import { BULK_PARALLEL_REQUESTS, BULK_STOPPED_REASON, useBulkActions } from './useBulkActions'

const backend = useSimBackend({ speed: 50 })
afterEach(() => vi.restoreAllMocks())

async function failedTasks(count: number) {
  await backend.store.connect({ config: { baseUrl: backend.sim.url, deviceToken: OPERATOR_DEVICE }, persist: false })
  workerOf(backend.sim.state).pause()
  const queue = taskQueueOf(backend.sim.state)
  for (let index = 0; index < count; index += 1) queue.add({ title: `失败 ${index}`, status: 'failed', error: '上传失败' }, false)
  const tasks = useTasksStore()
  await tasks.refresh()
  return tasks.tasks.filter((task) => task.status === 'failed')
}

/** Counts retry requests in flight; `refuse` answers chosen ids with 409 and a reason. */
function watchRetries(refuse: Set<number> = new Set()) {
  const seen = { inFlight: 0, most: 0, total: 0 }
  const realFetch = globalThis.fetch
  vi.spyOn(globalThis, 'fetch').mockImplementation(async (input, init) => {
    const match = /\/tasks\/(\d+)\/retry$/.exec(new URL(String(input)).pathname)
    if (!match) return realFetch(input, init)
    seen.total += 1
    seen.most = Math.max(seen.most, ++seen.inFlight)
    try {
      await new Promise((resolve) => setTimeout(resolve, 5))
      if (refuse.has(Number(match[1]))) return Response.json({ detail: '店铺正在维护' }, { status: 409 })
      return await realFetch(input, init)
    } finally {
      seen.inFlight -= 1
    }
  })
  return seen
}

describe('bulk actions', () => {
  it('retries with a few requests in flight and sums up the refusals', async () => {
    const targets = await failedTasks(12)
    const refused = new Set([targets[2].id, targets[7].id])
    const seen = watchRetries(refused)
    const done: number[][] = []
    const bulk = useBulkActions({ cancellingIds: new Set(), closeEditorFor: () => undefined, onDone: (ids) => done.push(ids) })
    bulk.ask('retry', targets)
    expect(bulk.question.value).toBe('重试 12 个任务？')
    const run = bulk.confirm()
    expect(bulk.progress.value).toEqual({ action: 'retry', done: 0, total: 12 })
    await run
    expect(seen.total).toBe(12)
    expect(seen.most).toBe(BULK_PARALLEL_REQUESTS)
    expect(bulk.progress.value).toBeNull()
    expect(bulk.summary.value?.succeeded).toBe(10)
    expect(bulk.summary.value?.failures.map((failure) => [failure.id, failure.reason])).toEqual(
      [...refused].map((id) => [id, '店铺正在维护']),
    )
    expect(done).toEqual([targets.map((task) => task.id).filter((id) => !refused.has(id))])
  })

  it('stops starting requests when asked and reports the rest as not run', async () => {
    const targets = await failedTasks(10)
    const seen = watchRetries()
    const bulk = useBulkActions({ cancellingIds: new Set(), closeEditorFor: () => undefined, onDone: () => undefined })
    bulk.ask('retry', targets)
    const run = bulk.confirm()
    bulk.stop()
    await run
    // The first requests were already on their way; none started after the stop.
    expect(seen.total).toBeLessThanOrEqual(BULK_PARALLEL_REQUESTS)
    const notRun = bulk.summary.value?.failures.filter((failure) => failure.reason === BULK_STOPPED_REASON) ?? []
    expect(notRun.length).toBe(targets.length - seen.total)
  })
})
