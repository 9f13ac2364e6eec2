// The task store against a real sim: its requests, the version rule between events and
// list answers, the coalesced dashboard reload, and the sounds of a watched run.
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest'
import { createPinia, setActivePinia } from 'pinia'
import { toRaw } from 'vue'
import { adoptConnection } from '@/core/connection'
import { useBackendStore } from '@/core/backend'
import { ApiError } from '@/core/request'
import { startTestSim, type RunningSim } from '@/testing/sim'
import { simControl } from '@/testing/simControl'
import { eventually } from '@/testing/eventually'
import { installNodeWebSocket } from '@/testing/webSocket'
import { RecordingAudioContext, installRecordingAudio } from '@/ui/recordingAudioContext'
import { taskTimestamp } from '../../../sim/taskQueue'
import { DASHBOARD_NOT_RECORD, TASK_LIST_NOT_ARRAY, useTasksStore } from './store'
import type { NewTaskRequest, TaskRecord } from './taskRecord'
import { countTasks } from './taskSummary'

let sim: RunningSim
let uninstallAudio: () => void
let uninstallWebSocket: () => void

beforeAll(async () => {
  sim = await startTestSim({ speed: 200 })
  uninstallAudio = installRecordingAudio()
  uninstallWebSocket = installNodeWebSocket()
})
afterAll(async () => {
  uninstallAudio()
  uninstallWebSocket()
  await sim.close()
})

async function operator(path: string, init: RequestInit = {}): Promise<Response> {
  return fetch(`${sim.url}${path}`, { ...init, headers: { 'X-Kovra-Token': sim.state.operatorToken, ...init.headers } })
}

/** A task stored in the sim with exactly these fields, not announced. */
async function simTask(fields: Partial<TaskRecord>): Promise<TaskRecord> {
  return (await simControl(sim, 'tasks', fields)) as TaskRecord
}

function newTask(fields: Partial<NewTaskRequest> = {}): NewTaskRequest {
  return {
    task_type: 'publish-item',
    platform: 'qn',
    account: ['qn:qn-flagship'],
    browser_mode: 'headless',
    title: '夏季新款',
    ai_generate_title: false,
    material_url: '',
    source_paths: ['uploads/demo/main-01.jpg'],
    ai_image_product_path: '',
    ai_image_template_ids: [],
    ai_image_prompt: '',
    notes: '',
    price: '99',
    multi_account_price_decrement_enabled: false,
    multi_account_price_decrement_amount: '2',
    shipping_time: '48',
    colors: ['白色'],
    sku_images: [''],
    merchant_code: ['A1#'],
    sizes: ['S', 'M'],
    content_type: '',
    item_ids: [],
    vertical_image: '',
    crop_priority: 'center',
    watermark: '',
    flip: false,
    transparent_bg: false,
    slideshow: false,
    smart_sort: false,
    ...fields,
  }
}

const audio = () => RecordingAudioContext.instances[0]
/** Sound cues heard since the last `forget()`: two oscillators per note, four notes a chime, two a failure tone. */
function cuesHeard(): { chimes: number; failureTones: number } {
  const oscillators = audio()?.oscillators() ?? []
  return {
    chimes: oscillators.filter((oscillator) => oscillator.frequency.events[0]?.[1] === 587.33).length,
    failureTones: oscillators.filter((oscillator) => oscillator.frequency.events[0]?.[1] === 349.23).length,
  }
}

beforeEach(async () => {
  setActivePinia(createPinia())
  adoptConnection({ baseUrl: sim.url, token: sim.state.operatorToken, authMode: 'admin' })
  await operator('/queue/pause', { method: 'POST' })
  audio()?.forget()
})

describe('full load', () => {
  it('takes the server order, keeps a local copy that is newer than the answer and drops tasks the answer lacks', async () => {
    const tasks = useTasksStore()
    const stale = await simTask({ title: '服务端旧版', created_at: '2026-03-01 09:00:00', updated_at: '2026-03-01 09:00:00' })
    const same = await simTask({ title: '服务端同版', created_at: '2026-03-01 09:00:00', updated_at: '2026-03-01 09:00:10' })
    tasks.applyRealtimeTask({ ...stale, title: '本地新版', updated_at: '2026-03-01 09:00:05' })
    tasks.applyRealtimeTask({ ...same, title: '本地同版' })
    tasks.applyRealtimeTask({ id: 999_999, title: '服务端已删除', updated_at: '2026-03-01 09:00:00' })

    await tasks.refresh()

    const serverOrder = ((await (await operator('/tasks')).json()) as TaskRecord[]).map((task) => task.id)
    expect(tasks.tasks.map((task) => task.id)).toEqual(serverOrder)
    expect(tasks.tasks.find((task) => task.id === stale.id)?.title).toBe('本地新版')
    expect(tasks.tasks.find((task) => task.id === same.id)?.title).toBe('服务端同版')
    expect(tasks.tasks.some((task) => task.id === 999_999)).toBe(false)
    expect(tasks.dashboard?.platforms.map((platform) => platform.id)).toEqual(['qn', 'dy', 'pdd'])
    expect(tasks.loading).toBe(false)
    expect(tasks.error).toBeNull()
  })

  it('keeps a task an event created, and leaves out one an event deleted, while the answer was on its way', async () => {
    const tasks = useTasksStore()
    const listed = await simTask({ title: '加载中被删除' })
    await tasks.refresh()
    const load = tasks.refresh()
    // The sim still lists `listed` and has never heard of the new task: the answer predates both events.
    tasks.applyRealtimeTask({ id: 999_998, title: '加载中新建', updated_at: '2026-03-01 09:00:00', status: 'pending' })
    tasks.removeRealtimeTask(listed.id)
    await load
    expect(tasks.tasks[0].title).toBe('加载中新建')
    expect(tasks.tasks.some((task) => task.id === listed.id)).toBe(false)
    // Once no load is in flight, the server's next answer decides again.
    await tasks.refresh()
    expect(tasks.tasks.some((task) => task.id === 999_998)).toBe(false)
    expect(tasks.tasks.some((task) => task.id === listed.id)).toBe(true)
  })

  it('a reload that brings nothing new leaves the list as it is; a change replaces only the changed task', async () => {
    const tasks = useTasksStore()
    await tasks.refresh()
    const before = tasks.tasks
    await tasks.refresh({ silent: true })
    expect(tasks.tasks).toBe(before)

    const added = await simTask({ title: '后来新增' })
    await tasks.refresh({ silent: true })
    expect(tasks.tasks).not.toBe(before)
    expect(tasks.tasks.map((task) => task.id)).toContain(added.id)
    const kept = before.filter((task) => tasks.tasks.includes(task))
    expect(kept).toHaveLength(before.length)
  })

  it('keeps the old list and dashboard when GET /dashboard fails, even though GET /tasks succeeded', async () => {
    const tasks = useTasksStore()
    await tasks.refresh()
    const before = tasks.tasks.map((task) => task.id)
    const dashboard = tasks.dashboard
    await simTask({ title: '失败后才出现' })
    await simControl(sim, 'fail-next', { status: 500, path: '/dashboard', body: { detail: '统计服务暂不可用' } })

    const loading = tasks.refresh()
    expect(tasks.loading).toBe(true)
    await expect(loading).rejects.toBeInstanceOf(ApiError)
    expect(tasks.tasks.map((task) => task.id)).toEqual(before)
    expect(tasks.dashboard).toBe(dashboard)
    expect(tasks.error).toBe('统计服务暂不可用')
    expect(tasks.loading).toBe(false)
  })

  it.each([
    ['a task list that is an object', '/tasks', { tasks: [] }, TASK_LIST_NOT_ARRAY],
    ['a task list that is null', '/tasks', null, TASK_LIST_NOT_ARRAY],
    ['a dashboard that is a list', '/dashboard', [], DASHBOARD_NOT_RECORD],
    ['a dashboard that is a number', '/dashboard', 42, DASHBOARD_NOT_RECORD],
  ])('keeps the list and dashboard and says why for %s', async (_name, path, body, message) => {
    const tasks = useTasksStore()
    await tasks.refresh()
    const before = [tasks.tasks, tasks.dashboard]
    await simControl(sim, 'faults', { kind: 'answer', path, body })
    await expect(tasks.refresh()).rejects.toThrow(message)
    expect([tasks.tasks, tasks.dashboard, tasks.error, tasks.loading]).toEqual([...before, message, false])
  })

  it('drops list entries and events that are not task records', async () => {
    const tasks = useTasksStore()
    const kept = await simTask({ title: '正常任务' })
    await simControl(sim, 'faults', {
      kind: 'answer',
      path: '/tasks',
      body: [kept, null, 7, { title: '没有编号' }, { id: '12' }, { id: -1 }, [kept]],
    })
    await tasks.refresh()
    expect(tasks.tasks.map((task) => task.id)).toEqual([kept.id])
    for (const bad of [null, 'x', { id: 0 }, { id: 1.5 }, { title: '没有编号' }]) {
      expect(tasks.applyRealtimeTask(bad as unknown as TaskRecord)).toBe(false)
    }
    expect(tasks.tasks.map((task) => task.id)).toEqual([kept.id])
  })

  it('a silent load leaves loading alone', async () => {
    const tasks = useTasksStore()
    const loading = tasks.refresh({ silent: true })
    expect(tasks.loading).toBe(false)
    await loading
    expect(tasks.tasks.length).toBeGreaterThan(0)
  })
})

describe('refreshDashboard', () => {
  const dashboardRequests = async () => ((await simControl(sim, 'dashboard/requests', undefined, 'GET')) as { count: number }).count

  it('three calls during one running reload make exactly one further request, and all get the last answer', async () => {
    const tasks = useTasksStore()
    const before = await dashboardRequests()
    const first = tasks.refreshDashboard()
    const during = [tasks.refreshDashboard(), tasks.refreshDashboard(), tasks.refreshDashboard()]
    const answers = await Promise.all([first, ...during])
    expect((await dashboardRequests()) - before).toBe(2)
    expect(new Set(answers).size).toBe(1)
    expect(answers[0]).toBe(toRaw(tasks.dashboard))

    // Over and forgotten: the next call starts a new reload.
    await tasks.refreshDashboard()
    expect((await dashboardRequests()) - before).toBe(3)
  })

  it('fails with the error of the last request and keeps the previous dashboard', async () => {
    const tasks = useTasksStore()
    const kept = structuredClone(await tasks.refreshDashboard())
    // Today's figures change on the server, but the reload that would show them fails.
    await simTask({ status: 'completed', account: 'pdd-outlet', platform: 'pdd', completed_at: taskTimestamp() })
    await simControl(sim, 'fail-next', { status: 503, path: '/dashboard' })
    await expect(tasks.refreshDashboard()).rejects.toMatchObject({ status: 503 })
    expect(tasks.dashboard).toEqual(kept)
  })
})

describe('applyRealtimeTask', () => {
  const stored = (status: string, updated_at = '2026-05-01 10:00:00'): TaskRecord => ({ id: 4242, status, updated_at, title: 'T' })

  it('ignores an older version and lets an equal one replace the stored task in place', () => {
    const tasks = useTasksStore()
    tasks.applyRealtimeTask({ id: 1, updated_at: '2026-05-01 10:00:00' })
    tasks.applyRealtimeTask(stored('processing'))
    expect(tasks.tasks.map((task) => task.id)).toEqual([4242, 1])

    expect(tasks.applyRealtimeTask({ ...stored('failed', '2026-05-01 09:59:59'), title: '旧' })).toBe(false)
    expect(tasks.tasks[0]).toMatchObject({ status: 'processing', title: 'T' })

    tasks.applyRealtimeTask({ ...stored('processing'), title: '同版' })
    expect(tasks.tasks.map((task) => [task.id, task.title])).toEqual([
      [4242, '同版'],
      [1, undefined],
    ])
    // Timestamps with a T compare by time as well.
    tasks.applyRealtimeTask({ ...stored('processing', '2026-05-01T10:00:01'), title: 'T 格式' })
    expect(tasks.tasks[0].title).toBe('T 格式')
    expect(cuesHeard()).toEqual({ chimes: 0, failureTones: 0 })
  })

  it.each([
    { from: 'processing', to: 'success', justCompleted: true, chimes: 1, failureTones: 0 },
    { from: 'processing', to: 'completed', justCompleted: true, chimes: 1, failureTones: 0 },
    { from: 'pending', to: 'completed', justCompleted: true, chimes: 0, failureTones: 0 },
    { from: 'completed', to: 'success', justCompleted: false, chimes: 0, failureTones: 0 },
    { from: 'processing', to: 'failed', justCompleted: false, chimes: 0, failureTones: 1 },
    { from: 'debugging', to: 'failed', justCompleted: false, chimes: 0, failureTones: 0 },
    { from: 'processing', to: 'cancelled', justCompleted: false, chimes: 0, failureTones: 0 },
  ])(
    '$from → $to returns $justCompleted with $chimes chime(s) and $failureTones failure tone(s)',
    ({ from, to, justCompleted, chimes, failureTones }) => {
      const tasks = useTasksStore()
      tasks.applyRealtimeTask(stored(from))
      expect(tasks.applyRealtimeTask(stored(to, '2026-05-01 10:00:01'))).toBe(justCompleted)
      // A chime is four notes, a failure tone two; cuesHeard counts their first notes.
      expect(cuesHeard()).toEqual({ chimes, failureTones })
    },
  )

  it('plays nothing with sound switched off', () => {
    const tasks = useTasksStore()
    const backend = useBackendStore()
    backend.soundEnabled = false
    try {
      tasks.applyRealtimeTask(stored('processing'))
      tasks.applyRealtimeTask(stored('completed', '2026-05-01 10:00:01'))
      expect(cuesHeard()).toEqual({ chimes: 0, failureTones: 0 })
    } finally {
      // The preference is stored at once; later tests start from the default again.
      backend.soundEnabled = true
    }
  })
})

describe('a watched run over the realtime channel', () => {
  afterEach(() => useBackendStore().closeRealtime())

  it('follows the worker through its phases and chimes once when the task completes, a failure tone when one fails', async () => {
    const tasks = useTasksStore()
    const backend = useBackendStore()
    const justCompleted: number[] = []
    // Routed as the shell routes them.
    backend.onEvent((event) => {
      const payload = event.payload as { task?: TaskRecord; task_id?: number } | undefined
      if ((event.type === 'task.created' || event.type === 'task.updated') && payload?.task) {
        if (tasks.applyRealtimeTask(payload.task)) justCompleted.push(payload.task.id)
      }
      if (event.type === 'task.deleted' && typeof payload?.task_id === 'number') tasks.removeRealtimeTask(payload.task_id)
    })
    backend.connectRealtime()
    await eventually(() => backend.realtimeStatus === 'connected')
    await tasks.refresh()
    await simControl(sim, 'task-runner/outcomes', { outcomes: ['completed', 'failed'] })
    // Only our two tasks may run: everything else pending is cancelled first.
    for (const task of tasks.tasks.filter((candidate) => candidate.status === 'pending' || candidate.status === 'processing')) {
      await tasks.cancelTask(task.id)
    }
    const ok = (await tasks.createTask(newTask({ title: '会成功' }))) as TaskRecord
    const bad = (await tasks.createTask(newTask({ title: '会失败' }))) as TaskRecord
    audio()?.forget()

    await operator('/queue/resume', { method: 'POST' })
    await eventually(() => tasks.tasks.find((task) => task.id === bad.id)?.status === 'failed', 10000)

    expect(tasks.tasks.find((task) => task.id === ok.id)).toMatchObject({ status: 'completed' })
    expect(tasks.tasks.find((task) => task.id === bad.id)?.error).toBeTruthy()
    expect(justCompleted).toEqual([ok.id])
    expect(cuesHeard()).toEqual({ chimes: 1, failureTones: 1 })
  })
})

describe('actions', () => {
  it('createTask gives both answered item tasks the trimmed title when the server left theirs empty', async () => {
    const tasks = useTasksStore()
    const created = await tasks.createTask(
      newTask({ platform: 'all', account: ['qn:qn-flagship', 'dy:dy-official'], title: '  春季新款开衫  ', ai_generate_title: true }),
    )
    expect(Array.isArray(created)).toBe(true)
    const list = created as TaskRecord[]
    expect(list.map((task) => [task.platform, task.title])).toEqual([
      ['qn', '春季新款开衫'],
      ['dy', '春季新款开衫'],
    ])
    for (const task of list) expect(tasks.tasks.find((stored) => stored.id === task.id)?.title).toBe('春季新款开衫')
    // The server itself still holds them untitled: the title is the client's copy only.
    const onServer = (await (await operator(`/tasks`)).json()) as TaskRecord[]
    expect(onServer.find((task) => task.id === list[0].id)?.title).toBe('')
    expect(tasks.submitting).toBe(false)
  })

  it('createTask answers the single task for one account and reports a refused body', async () => {
    const tasks = useTasksStore()
    const one = await tasks.createTask(newTask())
    expect(Array.isArray(one)).toBe(false)
    expect(tasks.tasks[0].id).toBe((one as TaskRecord).id)

    const refused = tasks.createTask(newTask({ account: [] }))
    expect(tasks.submitting).toBe(true)
    const error = (await refused.catch((caught: unknown) => caught)) as ApiError
    expect(error.status).toBe(422)
    expect((error.detail as Array<{ msg: string }>).map((entry) => entry.msg)).toContain('请至少选择一个发布账号。')
    expect(tasks.error).toBe(error.message)
    expect(tasks.submitting).toBe(false)
  })

  it('updateTask, retryTask and cancelTask merge the answered task', async () => {
    const tasks = useTasksStore()
    const task = await simTask({ status: 'failed', title: '待修改', error: '发布失败' })
    await tasks.refresh()
    const edited = await tasks.updateTask(task.id, {
      title: '已修改',
      platform: 'qn',
      account: 'qn-flagship',
      url: '',
      price: ['88', ''],
      shipping_time: '24',
      colors: ['黑色', '白色'],
      merchant_code: ['B1#', 'B2#'],
      sku_images: ['', ''],
      size: ['均码'],
      content_type: '',
      item_ids: [],
      input_paths: ['uploads/demo/main-02.jpg'],
      headed: true,
    })
    expect(edited).toMatchObject({ title: '已修改', price: '88', headed: true })
    expect(tasks.tasks.find((stored) => stored.id === task.id)?.title).toBe('已修改')

    await tasks.retryTask(task.id)
    expect(tasks.tasks.find((stored) => stored.id === task.id)).toMatchObject({ status: 'pending' })
    expect(tasks.tasks.find((stored) => stored.id === task.id)?.error).toBeUndefined()

    await tasks.cancelTask(task.id)
    expect(tasks.tasks.find((stored) => stored.id === task.id)?.status).toBe('cancelled')
  })

  it('deleteTask refuses a running task unless forced, and removes it after success only', async () => {
    const tasks = useTasksStore()
    const running = await simTask({ status: 'debugging', title: '调试中' })
    await tasks.refresh()
    await expect(tasks.deleteTask(running.id)).rejects.toMatchObject({ status: 409 })
    expect(tasks.tasks.some((task) => task.id === running.id)).toBe(true)
    await tasks.deleteTask(running.id, true)
    expect(tasks.tasks.some((task) => task.id === running.id)).toBe(false)
    expect((await operator(`/tasks/${running.id}/logs`)).status).toBe(404)
  })

  it('loadTaskLogs answers the log record', async () => {
    const tasks = useTasksStore()
    const failed = ((await (await operator('/tasks')).json()) as TaskRecord[]).find((task) => task.title === '儿童纯棉卫衣秋冬加绒')!
    const answer = await tasks.loadTaskLogs(failed.id)
    expect(answer.enabled).toBe(true)
    expect(answer.logs.at(-1)).toMatchObject({ level: 'error', message: failed.error, details: { 错误类型: expect.any(String) } })
  })
})

describe('summary', () => {
  it('counts queued, running, completed and failed tasks; waiting and cancelled only in the total', () => {
    const tasks = useTasksStore()
    const statuses = ['pending', 'pending', 'waiting', 'processing', 'debugging', 'completed', 'success', 'failed', 'cancelled']
    statuses.forEach((status, index) => tasks.applyRealtimeTask({ id: index + 1, status }))
    expect(tasks.summary).toEqual({ queued: 2, running: 2, completed: 2, failed: 1, total: 9 })
  })

  it('follows every replaced record, new task, removal and reload as a full count would', async () => {
    const tasks = useTasksStore()
    await tasks.refresh()
    const statuses = ['pending', 'waiting', 'processing', 'debugging', 'completed', 'success', 'failed', 'cancelled', 'unknown']
    // A fixed pseudo-random walk: replacements mostly, a new task, a removal, a stale event, a reload now and then.
    let seed = 7
    const next = (below: number) => ((seed = (seed * 1103515245 + 12345) % 2 ** 31), seed % below)
    for (let step = 0; step < 400; step += 1) {
      const list = tasks.tasks
      const pick = list[next(list.length)]
      const roll = next(40)
      if (roll === 0) await tasks.refresh({ silent: true })
      else if (roll === 1) tasks.applyRealtimeTask({ id: 900_000 + step, status: statuses[next(statuses.length)] })
      else if (roll === 2) tasks.removeRealtimeTask(pick.id)
      else if (roll === 3) tasks.applyRealtimeTask({ ...pick, updated_at: '2000-01-01 00:00:00', status: 'failed' })
      else tasks.applyRealtimeTask({ ...pick, status: statuses[next(statuses.length)] })
      expect(tasks.summary).toEqual(countTasks(tasks.tasks))
    }
  })
})
