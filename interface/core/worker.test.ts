import { describe, expect, it, vi } from 'vitest'
import { currentTaskIdOf, isWorkerPaused, workerStateOf, type WorkerStatusRecord } from './worker'
import { workerOf } from '../../sim/workerState'
import { SHOP_A_DEVICE } from '../testing/spacesSim'
import { simControl } from '../testing/simControl'
import { useSimBackend } from '../testing/simBackend'

const OPERATOR = 'op-token-worker'
const backend = useSimBackend({
  token: OPERATOR,
  cleanUp: ({ sim }) => {
    workerOf(sim.state).resume()
    vi.restoreAllMocks()
  },
})

const connectAs = async (config: Record<string, string>) => {
  await backend.store.connect({ config: { baseUrl: backend.sim.url, ...config }, persist: false })
  await vi.waitFor(() => expect(backend.store.isRealtimeConnected).toBe(true))
}
const asOperator = () => connectAs({ token: OPERATOR, authMode: 'admin' })

describe('reading a worker status record', () => {
  it.each<[string, WorkerStatusRecord | null, string, boolean]>([
    ['no record', null, 'unknown', false],
    ['a known state', { state: 'stopping' }, 'stopping', false],
    ['an unknown state', { state: 'busy' }, 'unknown', false],
    ['running with the queue paused', { state: 'running', control: { paused: true } }, 'running', true],
    ['the paused state', { state: 'paused', control: { paused: false } }, 'paused', true],
  ])('%s', (_name, record, state, paused) => {
    expect([workerStateOf(record), isWorkerPaused(record)]).toEqual([state, paused])
  })

  it.each<[unknown, unknown, number | null]>([
    [17, undefined, 17],
    ['17', undefined, 17],
    ['abc', undefined, null],
    ['', [5], null],
    [undefined, [5, 6], 5],
    [null, ['8'], 8],
    [undefined, [], null],
    [undefined, undefined, null],
  ])('current_task_id %j with current_task_ids %j gives %j', (id, ids, expected) => {
    expect(currentTaskIdOf({ state: 'running', runner: { current_task_id: id, current_task_ids: ids } })).toBe(expected)
  })
})

describe('worker status in the store', () => {
  it('follows the server: refresh, pushed records, and records of an unknown state ignored', async () => {
    await asOperator()
    // The shell routes worker events into the store.
    backend.store.onEvent((event) => {
      if (event.type === 'worker.status') backend.store.setWorkerStatus((event.payload as { worker: WorkerStatusRecord }).worker)
    })
    expect(backend.store.workerState).toBe('running')
    workerOf(backend.sim.state).setCurrentTask(42)
    await vi.waitFor(() => expect(backend.store.currentTaskId).toBe(42))
    await simControl(backend.sim, 'worker', { state: 'busy' })
    await vi.waitFor(() => expect(backend.store.lastEvent).toMatchObject({ payload: { worker: { state: 'busy' } } }))
    expect([backend.store.workerState, backend.store.currentTaskId]).toEqual(['running', 42])
    workerOf(backend.sim.state).setCurrentTask(null)
    await expect(backend.store.refreshWorkerStatus()).resolves.toMatchObject({ state: 'running' })
    expect(backend.store.currentTaskId).toBeNull()
  })

  it('pauses and resumes the queue for an operator, pending while the request runs', async () => {
    await asOperator()
    const pausing = backend.store.pauseQueue()
    expect(backend.store.queueControlPending).toBe(true)
    await expect(pausing).resolves.toMatchObject({ state: 'paused', control: { paused: true } })
    expect([backend.store.queueControlPending, backend.store.workerPaused, backend.store.workerState]).toEqual([false, true, 'paused'])
    await backend.store.resumeQueue()
    expect([backend.store.workerPaused, backend.store.workerState]).toEqual([false, 'running'])
  })

  it('clears the pending flag when the request fails', async () => {
    await asOperator()
    await simControl(backend.sim, 'fail-next', { status: 503, body: { detail: '机器人不可用' }, path: '/queue/pause' })
    await expect(backend.store.pauseQueue()).rejects.toMatchObject({ status: 503, message: '机器人不可用' })
    expect([backend.store.queueControlPending, backend.store.workerState]).toEqual([false, 'running'])
  })

  it('refuses queue control to other users without asking the server', async () => {
    await connectAs({ deviceToken: SHOP_A_DEVICE })
    const fetchSpy = vi.spyOn(globalThis, 'fetch')
    await expect(backend.store.pauseQueue()).rejects.toThrow('只有管理员可以控制机器人')
    await expect(backend.store.resumeQueue()).rejects.toThrow('只有管理员可以控制机器人')
    expect(fetchSpy).not.toHaveBeenCalled()
    expect(backend.store.queueControlPending).toBe(false)
  })

  it('forgets the status when the connection drops', async () => {
    await asOperator()
    await simControl(backend.sim, 'drop-websockets')
    await vi.waitFor(() => expect(backend.store.status).toBe('failed'))
    expect([backend.store.workerStatus, backend.store.workerState, backend.store.workerPaused]).toEqual([null, 'unknown', false])
    await vi.waitFor(() => expect(backend.store.status).toBe('ready'), { timeout: 5000 })
  })
})
