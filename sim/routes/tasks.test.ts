// The task queue of the sim over real HTTP and its realtime channel: bodies, visibility,
// the worker's runs, code entry, deletion, reset and today's figures.
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest'
import { startSim, type RunningSim } from '../server'
import { listenRealtime, simCall } from '../testing'
import { taskTimestamp } from '../taskQueue'

let sim: RunningSim

beforeAll(async () => {
  sim = await startSim({ port: 0, seed: 'demo', testControls: true, speed: 200 })
})
afterAll(() => sim.close())

const OPERATOR = () => ({ 'X-Kovra-Token': sim.state.operatorToken })
const SHOP_A = { Authorization: 'Bearer dev_demo_a1' }
const SHOP_B = { Authorization: 'Bearer dev_demo_b1' }
type Who = Record<string, string>
type Task = Record<string, unknown> & { id: number; status: string }

const call = (who: Who, method: string, path: string, body?: unknown) => simCall(sim, who, method, path, body)

async function control(path: string, body: unknown, method = 'POST'): Promise<any> {
  return (await call({}, method, `/__sim/${path}`, body)).body
}

function itemBody(fields: Record<string, unknown> = {}): Record<string, unknown> {
  return {
    task_type: 'publish-item',
    platform: 'qn',
    account: ['qn:qn-flagship'],
    browser_mode: 'headless',
    title: '测试商品',
    ai_generate_title: false,
    material_url: '',
    source_paths: ['uploads/demo/main-01.jpg'],
    price: '100 120',
    shipping_time: '48',
    colors: ['黑', '白'],
    merchant_code: ['A1#', 'A2#'],
    sizes: ['S', 'M'],
    ...fields,
  }
}

async function waitFor<T>(read: () => Promise<T>, done: (value: T) => boolean, timeoutMs = 8000): Promise<T> {
  const end = Date.now() + timeoutMs
  for (;;) {
    const value = await read()
    if (done(value)) return value
    if (Date.now() > end) throw new Error(`not reached: ${JSON.stringify(value)}`)
    await new Promise((resolve) => setTimeout(resolve, 10))
  }
}

const taskOf = async (id: number, who: Who = OPERATOR()) =>
  (await call(who, 'GET', '/tasks')).body.find((task: Task) => task.id === id) as Task

const listen = (protocol: string) => listenRealtime(sim, protocol)

/** Cancels everything that could run, so only the test's own tasks do. */
async function clearQueue(): Promise<void> {
  for (const task of (await call(OPERATOR(), 'GET', '/tasks')).body as Task[]) {
    if (['pending', 'processing'].includes(task.status)) await call(OPERATOR(), 'POST', `/tasks/${task.id}/cancel`)
  }
}

beforeEach(async () => {
  await call(OPERATOR(), 'POST', '/queue/pause')
})

describe('POST /tasks', () => {
  it.each([
    ['a body that is not an object', [1, 2], ['body']],
    ['no task type and no account', { platform: 'qn', source_paths: ['a.jpg'], title: 't' }, ['body.task_type', 'body.account']],
    ['an account of another platform', itemBody({ account: ['dy:dy-official'] }), ['body.account.0']],
    ['an account key without platform', itemBody({ platform: 'all', account: ['qn-flagship'] }), ['body.account.0']],
    ['no material', itemBody({ source_paths: [] }), ['body.source_paths']],
    ['a blank item title', itemBody({ title: '  ' }), ['body.title']],
    ['a price with three decimals', itemBody({ price: '12.345' }), ['body.price']],
    ['a shipping time of 20 hours', itemBody({ shipping_time: '20' }), ['body.shipping_time']],
    ['content without item ids', itemBody({ task_type: 'publish-content', content_type: '种草', item_ids: [] }), ['body.item_ids']],
    ['a list field that is text', itemBody({ colors: '黑' }), ['body.colors']],
    ['an account that does not exist', itemBody({ account: ['qn:qn-flagship', 'qn:qn-nowhere'] }), ['body.account.1']],
  ])('refuses %s with 422 and a validation list', async (_case, body, locations) => {
    const before = (await call(OPERATOR(), 'GET', '/tasks')).body.length
    const answer = await call(OPERATOR(), 'POST', '/tasks', body)
    expect(answer.status).toBe(422)
    expect(answer.body.detail.map((entry: { loc: unknown[] }) => entry.loc.join('.'))).toEqual(locations)
    for (const entry of answer.body.detail) expect(entry.msg).toEqual(expect.any(String))
    expect((await call(OPERATOR(), 'GET', '/tasks')).body.length).toBe(before)
  })

  it.each([
    ["another space's own account", SHOP_A, 'qn:hn-qn-02', 422],
    ["the operator's account not shared with the space", SHOP_A, 'qn:qn-flagship', 422],
    ['an operator account shared with the space', SHOP_A, 'pdd:pdd-outlet', 201],
    ["any space's account, for the operator", null, 'qn:hn-qn-02', 201],
  ])('names %s: %s', async (_case, who, key, status) => {
    const platform = key.split(':')[0]
    const answer = await call(who ?? OPERATOR(), 'POST', '/tasks', itemBody({ platform, account: [key] }))
    expect(answer.status).toBe(status)
    if (status === 422) expect(answer.body.detail[0].msg).toContain('不存在或无权使用')
  })

  it("creates one task for one account, in the caller's user space, announced as task.created", async () => {
    const channel = await listen('kovra-device.dev_demo_a1')
    const answer = await call(SHOP_A, 'POST', '/tasks', itemBody({ account: ['qn:hd-qn-01'], browser_mode: 'headed' }))
    expect(answer.status).toBe(201)
    expect(answer.body).toMatchObject({
      type: 'publish-item',
      status: 'pending',
      title: '测试商品',
      platform: 'qn',
      account: 'hd-qn-01',
      user_id: 'u-shop-a',
      user_display_name: '华东店铺组',
      price: '100 120',
      merchant_code: 'A1# A2#',
      size: ['S', 'M'],
      input_paths: ['uploads/demo/main-01.jpg'],
      // Only the operator may watch the browser.
      headed: false,
    })
    expect(answer.body.created_at).toMatch(/^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}$/)
    expect(answer.body.updated_at).toBe(answer.body.created_at)
    await waitFor(
      async () => channel.events,
      (events) => events.some((event) => event.type === 'task.created'),
    )
    expect(channel.events.find((event) => event.type === 'task.created')?.payload.task).toEqual(answer.body)
    channel.close()
  })

  it('creates a list with one task per account; several accounts lower the price step by step when asked', async () => {
    const answer = await call(
      OPERATOR(),
      'POST',
      '/tasks',
      itemBody({
        platform: 'all',
        account: ['qn:qn-flagship', 'dy:dy-official', 'pdd:pdd-outlet'],
        multi_account_price_decrement_enabled: true,
        multi_account_price_decrement_amount: '2',
      }),
    )
    expect(answer.status).toBe(201)
    expect(answer.body.map((task: Task) => [task.platform, task.account, task.price])).toEqual([
      ['qn', 'qn-flagship', '100 120'],
      ['dy', 'dy-official', '98 118'],
      ['pdd', 'pdd-outlet', '96 116'],
    ])
  })

  it('leaves an item title to the model empty until the worker writes it', async () => {
    await clearQueue()
    const answer = await call(OPERATOR(), 'POST', '/tasks', itemBody({ title: '  基础款 T 恤 ', ai_generate_title: true }))
    expect(answer.body.title).toBe('')
    await control('task-runner/outcomes', { outcomes: ['completed'] })
    await call(OPERATOR(), 'POST', '/queue/resume')
    const done = await waitFor(
      () => taskOf(answer.body.id),
      (task) => task.status === 'completed',
    )
    expect(done.title).toBe('【新款】基础款 T 恤')
  })
})

describe('visibility', () => {
  it('a user space lists, reads and changes only its own tasks, and sees only its own figures', async () => {
    const own: Task[] = (await call(SHOP_B, 'GET', '/tasks')).body
    expect(own.length).toBeGreaterThan(0)
    expect(new Set(own.map((task) => task.user_id))).toEqual(new Set(['u-shop-b']))
    const all: Task[] = (await call(OPERATOR(), 'GET', '/tasks')).body
    expect(new Set(all.map((task) => task.user_id))).toEqual(new Set(['admin', 'u-shop-a', 'u-shop-b']))

    const foreign = all.find((task) => task.user_id === 'u-shop-a' && task.status === 'completed')!
    for (const [method, path] of [
      ['GET', `/tasks/${foreign.id}/logs`],
      ['POST', `/tasks/${foreign.id}/retry`],
      ['DELETE', `/tasks/${foreign.id}`],
    ]) {
      expect((await call(SHOP_B, method, path)).status).toBe(404)
    }
    const rows = (await call(SHOP_B, 'GET', '/dashboard')).body.today.rows
    expect(rows.every((row: { key: string }) => row.key.startsWith('u-shop-b:'))).toBe(true)
  })

  it('the operator alone may reset the queue', async () => {
    expect((await call(SHOP_A, 'POST', '/tasks/reset')).status).toBe(403)
  })
})

describe('the worker', () => {
  afterEach(async () => {
    await call(OPERATOR(), 'POST', '/queue/pause')
  })

  it('leaves pending tasks alone while the queue is paused', async () => {
    const { body } = await call(OPERATOR(), 'POST', '/tasks', itemBody())
    await new Promise((resolve) => setTimeout(resolve, 150))
    expect((await taskOf(body.id)).status).toBe('pending')
  })

  it('runs a task through its phases to completed, with timestamps and log entries', async () => {
    await clearQueue()
    const channel = await listen(`kovra-token.${sim.state.operatorToken}`)
    const { body } = await call(OPERATOR(), 'POST', '/tasks', itemBody())
    await control('task-runner/outcomes', { outcomes: ['completed'] })
    await call(OPERATOR(), 'POST', '/queue/resume')
    const done = await waitFor(
      () => taskOf(body.id),
      (task) => task.status === 'completed',
    )
    channel.close()

    const seen = channel.events
      .filter((event) => event.type === 'task.updated' && event.payload.task.id === body.id)
      .map((event) => event.payload.task)
    expect(seen.map((task) => task.status_phase ?? task.status)).toEqual([
      'preparing',
      'downloading',
      'processing',
      'publishing',
      'completed',
    ])
    const versions = seen.map((task) => task.updated_at)
    expect([...versions].sort()).toEqual(versions)
    expect(done.started_at).toMatch(/^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}$/)
    expect(String(done.completed_at) >= String(done.started_at)).toBe(true)
    expect(done.status_phase).toBeUndefined()
    expect(channel.events.some((event) => event.type === 'worker.status' && event.payload.worker.runner.current_task_id === body.id)).toBe(
      true,
    )

    const logs = (await call(OPERATOR(), 'GET', `/tasks/${body.id}/logs`)).body
    expect(logs.enabled).toBe(true)
    expect(logs.logs.map((entry: { stage: string }) => entry.stage)).toEqual([
      'queue',
      'preparing',
      'downloading',
      'processing',
      'publishing',
      'publishing',
    ])
  })

  it.each([
    ['failed', 'failed'],
    ['debugging', 'debugging'],
  ])('a run with outcome %s ends %s with an error and an error log entry', async (outcome, status) => {
    await clearQueue()
    const { body } = await call(OPERATOR(), 'POST', '/tasks', itemBody({ browser_mode: 'headed' }))
    await control('task-runner/outcomes', { outcomes: [outcome] })
    await call(OPERATOR(), 'POST', '/queue/resume')
    const ended = await waitFor(
      () => taskOf(body.id),
      (task) => task.status === status,
    )
    expect(ended.error).toEqual(expect.any(String))
    const last = (await call(OPERATOR(), 'GET', `/tasks/${body.id}/logs`)).body.logs.at(-1)
    expect(last).toMatchObject({
      level: 'error',
      message: ended.error,
      details: { 原始信息: expect.any(String), 错误类型: expect.any(String), 堆栈: expect.stringContaining('\n') },
    })
  })

  it('waits for a six-digit code, refuses malformed and wrong ones, and publishes after a right one', async () => {
    await clearQueue()
    const { body } = await call(SHOP_A, 'POST', '/tasks', itemBody({ account: ['qn:hd-qn-01'] }))
    // Long enough to submit codes before the wait for one times out.
    await control('task-runner/outcomes', { outcomes: ['captcha'] })
    await call(OPERATOR(), 'POST', '/queue/resume')
    const waiting = await waitFor(
      () => taskOf(body.id, SHOP_A),
      (task) => task.captcha_required === true,
    )
    expect(waiting).toMatchObject({ status: 'processing', status_phase: 'awaiting_captcha' })

    expect((await call(SHOP_A, 'POST', `/tasks/${body.id}/captcha`, { code: '12345' })).status).toBe(422)
    expect((await call(SHOP_A, 'POST', `/tasks/${body.id}/captcha`, { code: '000000' })).status).toBe(400)
    expect((await taskOf(body.id, SHOP_A)).captcha_error).toBe('验证码错误，请重新输入')

    const accepted = await call(SHOP_A, 'POST', `/tasks/${body.id}/captcha`, { code: '246810' })
    expect(accepted).toMatchObject({ status: 200, body: { ok: true } })
    const done = await waitFor(
      () => taskOf(body.id, SHOP_A),
      (task) => task.status === 'completed',
    )
    expect(done.captcha_required).toBe(false)
    expect(done.captcha_error).toBeUndefined()
    expect((await call(SHOP_A, 'POST', `/tasks/${body.id}/captcha`, { code: '246810' })).status).toBe(409)
  })

  it('cancelling the running task stops it and the worker goes on with the next one', async () => {
    await clearQueue()
    const first = (await call(SHOP_A, 'POST', '/tasks', itemBody({ account: ['qn:hd-qn-01'] }))).body
    const second = (await call(OPERATOR(), 'POST', '/tasks', itemBody())).body
    await control('task-runner/outcomes', { outcomes: ['captcha', 'completed'] })
    await call(OPERATOR(), 'POST', '/queue/resume')
    await waitFor(
      () => taskOf(first.id),
      (task) => task.captcha_required === true,
    )

    const cancelled = await call(OPERATOR(), 'POST', `/tasks/${first.id}/cancel`)
    expect(cancelled.body).toMatchObject({ id: first.id, status: 'cancelled' })
    await waitFor(
      () => taskOf(second.id),
      (task) => task.status === 'completed',
    )
    expect((await taskOf(first.id)).status).toBe('cancelled')
    expect((await call(OPERATOR(), 'POST', `/tasks/${first.id}/cancel`)).status).toBe(409)

    const retried = await call(OPERATOR(), 'POST', `/tasks/${first.id}/retry`)
    expect(retried.body).toMatchObject({ status: 'pending' })
    expect(retried.body.completed_at).toBeUndefined()
  })
})

describe('editing and deleting', () => {
  it('refuses to edit a running task and applies an edit record otherwise', async () => {
    const running = await control('tasks', { status: 'processing', status_phase: 'publishing' })
    expect((await call(OPERATOR(), 'PUT', `/tasks/${running.id}`, { title: 'x' })).status).toBe(409)
    await call(OPERATOR(), 'POST', `/tasks/${running.id}/cancel`)

    const task = await control('tasks', { status: 'failed', updated_at: '2020-01-01 00:00:00' })
    const edited = await call(SHOP_A, 'PUT', `/tasks/${task.id}`, { title: 'x' })
    expect(edited.status).toBe(404)
    const answer = await call(OPERATOR(), 'PUT', `/tasks/${task.id}`, {
      title: '新标题',
      price: ['59', '', '69'],
      merchant_code: ['A1#', 'B2#'],
      size: ['均码'],
      shipping_time: '7',
      headed: true,
    })
    expect(answer.body).toMatchObject({
      title: '新标题',
      price: '59 69',
      merchant_code: 'A1# B2#',
      size: ['均码'],
      shipping_time: '7',
      headed: true,
    })
    expect(answer.body.updated_at > '2020-01-01 00:00:00').toBe(true)
    expect((await call(OPERATOR(), 'PUT', `/tasks/${task.id}`, { shipping_time: '99' })).status).toBe(422)
  })

  it("announces an edit as task.updated to the task's space and the operator", async () => {
    const [owner, operator] = await Promise.all([listen('kovra-device.dev_demo_a1'), listen(`kovra-token.${sim.state.operatorToken}`)])
    const task = await control('tasks', { status: 'failed', user_id: 'u-shop-a', platform: 'qn', account: 'hd-qn-01' })
    expect((await call(SHOP_A, 'PUT', `/tasks/${task.id}`, { title: '改过的标题' })).status).toBe(200)
    for (const channel of [owner, operator]) {
      await waitFor(
        async () => channel.events,
        (events) =>
          events.some(
            (event) => event.type === 'task.updated' && event.payload.task.id === task.id && event.payload.task.title === '改过的标题',
          ),
      )
      channel.close()
    }
  })

  it.each([
    ["the space's own account", null, 'qn', 'hd-qn-01', 200, ''],
    ['an operator account shared with the space', null, 'pdd', 'pdd-outlet', 200, ''],
    ['an operator account not shared, by the operator', null, 'dy', 'dy-official', 403, 'admin'],
    ["another space's account, by the operator", null, 'qn', 'hn-qn-02', 403, 'u-shop-b'],
    ['an operator account not shared, by the space itself', SHOP_A, 'dy', 'dy-official', 422, ''],
    ['an account that does not exist', null, 'qn', 'qn-nowhere', 422, ''],
  ])("a user space's task moved to %s", async (_case, who, platform, account, status, owner) => {
    const task = await control('tasks', {
      status: 'failed',
      user_id: 'u-shop-a',
      user_display_name: '华东店铺组',
      platform: 'qn',
      account: 'hd-qn-01',
    })
    const answer = await call(who ?? OPERATOR(), 'PUT', `/tasks/${task.id}`, { platform, account, title: '换账号' })
    expect(answer.status).toBe(status)
    if (status === 403) {
      expect(answer.body.detail).toMatchObject({
        code: 'ACCOUNT_AUTHORIZATION_REQUIRED',
        message: expect.stringContaining(account),
        account: { id: account, platform, user_id: owner, authorized_user_ids: [] },
        target_user: { id: 'u-shop-a', display_name: '华东店铺组' },
      })
    }
    if (status === 422)
      expect(answer.body.detail[0]).toMatchObject({ loc: ['body', 'account'], msg: expect.stringContaining('不存在或无权使用') })
    // A refused edit changes nothing.
    expect(await taskOf(task.id)).toMatchObject(status === 200 ? { account, title: '换账号' } : { account: 'hd-qn-01', title: '' })
  })

  it("saves the refused edit once the operator has shared the account with the task's space", async () => {
    const task = await control('tasks', { status: 'failed', user_id: 'u-shop-a', platform: 'qn', account: 'hd-qn-01' })
    const edit = { platform: 'dy', account: 'dy-official' }
    const refused = await call(OPERATOR(), 'PUT', `/tasks/${task.id}`, edit)
    expect(refused.status).toBe(403)
    const { account, target_user: target } = refused.body.detail
    const share = `/accounts/${account.platform}/${account.id}/authorizations?user_id=${account.user_id}`
    expect((await call(OPERATOR(), 'POST', share, { user_ids: [...account.authorized_user_ids, target.id] })).status).toBe(200)
    try {
      expect((await call(OPERATOR(), 'PUT', `/tasks/${task.id}`, edit)).body).toMatchObject(edit)
    } finally {
      await call(OPERATOR(), 'POST', share, { user_ids: account.authorized_user_ids })
    }
  })

  it('deletes a running task only with force=true and announces task.deleted', async () => {
    const channel = await listen(`kovra-token.${sim.state.operatorToken}`)
    const task = await control('tasks', { status: 'debugging' })
    expect((await call(OPERATOR(), 'DELETE', `/tasks/${task.id}`)).status).toBe(409)
    expect((await call(OPERATOR(), 'DELETE', `/tasks/${task.id}?force=true`)).status).toBe(204)
    expect(await taskOf(task.id)).toBeUndefined()
    await waitFor(
      async () => channel.events,
      (events) => events.some((event) => event.type === 'task.deleted' && event.payload.task_id === task.id),
    )
    channel.close()
  })
})

describe('GET /dashboard', () => {
  it('counts per account the tasks completed today and their results', async () => {
    const today = taskTimestamp()
    await control('tasks', { account: 'dash-qn', status: 'completed', completed_at: today })
    await control('tasks', { account: 'dash-qn', status: 'success', completed_at: today.replace(' ', 'T') })
    await control('tasks', { account: 'dash-qn', status: 'completed', completed_at: '2000-01-01 10:00:00' })
    await control('tasks', { account: 'dash-qn', status: 'failed', completed_at: today })
    await control('tasks', {
      account: 'dash-dy',
      platform: 'dy',
      type: 'publish-content',
      status: 'completed',
      completed_at: today,
      published_content_types: ['种草', '图文'],
    })
    const { body } = await call(OPERATOR(), 'GET', '/dashboard')
    expect(body.platforms.map((platform: { id: string }) => platform.id)).toEqual(['qn', 'dy', 'pdd'])
    const rows = body.today.rows.filter((row: { account: string }) => row.account.startsWith('dash-'))
    expect(rows).toEqual([
      expect.objectContaining({
        key: 'admin:dy:dash-dy',
        platform: 'dy',
        item_count: 0,
        content_count: 2,
        task_count: 1,
        published_count: 2,
      }),
      expect.objectContaining({
        key: 'admin:qn:dash-qn',
        platform: 'qn',
        item_count: 2,
        content_count: 0,
        task_count: 2,
        published_count: 2,
      }),
    ])
  })
})

describe('POST /tasks/reset', () => {
  it('empties the queue, restarts numbering at 1 and announces tasks.cleared', async () => {
    const channel = await listen(`kovra-token.${sim.state.operatorToken}`)
    const count = (await call(OPERATOR(), 'GET', '/tasks')).body.length
    const answer = await call(OPERATOR(), 'POST', '/tasks/reset')
    expect(answer.body).toEqual({ complete: true, deleted_tasks: count, freed_bytes: expect.any(Number), cleanup_failures: [] })
    expect((await call(OPERATOR(), 'GET', '/tasks')).body).toEqual([])
    expect((await call(OPERATOR(), 'POST', '/tasks', itemBody())).body.id).toBe(1)
    await waitFor(
      async () => channel.events,
      (events) => events.some((event) => event.type === 'tasks.cleared'),
    )
    channel.close()
  })
})
