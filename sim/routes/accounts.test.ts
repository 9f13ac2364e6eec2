// Seller accounts in the sim over real HTTP and its realtime channel: what each space may see
// and change, bounds on what is written, the scripted login and the blocked workbench.
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest'
import { startSim, type RunningSim } from '../server'
import { listenRealtime, simCall } from '../testing'
import { accountStoreOf } from '../accountStore'
import { taskQueueOf } from '../taskQueue'

let sim: RunningSim

beforeAll(async () => {
  sim = await startSim({ port: 0, seed: 'empty', testControls: true, speed: 20 })
  sim.state.addUser({ id: 'u-a', name: '华东', role: 'user' })
  sim.state.addUser({ id: 'u-b', name: '华南', role: 'user' })
  sim.state.addUser({ id: 'u-off', name: '停用组', role: 'user', status: 'disabled' })
  sim.state.addDevice({ id: 'd-a', name: 'A', user_id: 'u-a', token: 'tok-a' })
  sim.state.addDevice({ id: 'd-b', name: 'B', user_id: 'u-b', token: 'tok-b' })
})
afterAll(() => sim.close())

const OPERATOR = () => ({ 'X-Kovra-Token': sim.state.operatorToken })
const SHOP_A = { Authorization: 'Bearer tok-a' }
const SHOP_B = { Authorization: 'Bearer tok-b' }
const call = (who: Record<string, string>, method: string, path: string, body?: unknown) => simCall(sim, who, method, path, body)
const write = (fields: Record<string, unknown> = {}) => ({
  id: 'shop',
  platform: 'qn',
  username: 'login',
  password: 'pw',
  enabled: false,
  ...fields,
})

beforeEach(() => {
  const store = accountStoreOf(sim.state)
  for (const row of [...store.all()]) store.remove(row)
  store.add({ platform: 'qn', id: 'ops', owner: 'admin', username: 'ops_login', password: 'ops-pw', enabled: true, granted: ['u-a'] })
  store.add({ platform: 'qn', id: 'a-own', owner: 'u-a', username: 'a_login', password: 'a-pw', enabled: true })
})

describe('writing accounts', () => {
  it.each([
    ['a body that is not an object', [1], 422, '请求内容必须是账号对象'],
    ['an unknown platform', write({ platform: 'tb' }), 422, '不支持的平台：tb'],
    ['a blank alias', write({ id: '  ' }), 422, '账号别名不能为空'],
    ['an alias of 65 characters', write({ id: '店'.repeat(65) }), 422, '账号别名不能超过 64 个字符'],
    ['an alias with a slash', write({ id: 'a/b' }), 422, '账号别名不能包含斜杠或控制字符'],
    ['a password of 129 characters', write({ password: 'x'.repeat(129) }), 422, '登录密码不能超过 128 个字符'],
    ['enabled that is text', write({ enabled: 'yes' }), 422, 'enabled 必须是布尔值'],
    ['an alias the space already has', write({ id: 'ops' }), 409, '同平台下已存在这个账号别名。'],
    ['a login account the space already has', write({ username: ' ops_login ' }), 409, '同平台下已存在这个登录账号。'],
  ])('refuses %s', async (_case, body, status, message) => {
    for (const path of ['/accounts', '/accounts/validate']) {
      expect(await call(OPERATOR(), 'POST', path, body)).toEqual({ status, body: { detail: message } })
    }
    expect(accountStoreOf(sim.state).all()).toHaveLength(2)
  })

  it('takes an alias of 64 CJK characters through the path', async () => {
    const id = '店'.repeat(64)
    expect((await call(OPERATOR(), 'POST', '/accounts', write({ id }))).status).toBe(201)
    const path = `/accounts/qn/${encodeURIComponent(id)}`
    expect((await call(OPERATOR(), 'PUT', path, write({ id, username: 'changed' }))).body.username).toBe('changed')
    expect((await call(OPERATOR(), 'DELETE', path)).status).toBe(204)
  })

  it('lets each space reuse an alias, and names the space when the operator is unclear', async () => {
    expect((await call(SHOP_B, 'POST', '/accounts', write({ id: 'a-own' }))).status).toBe(201)
    expect((await call(OPERATOR(), 'GET', '/accounts/qn/a-own/login')).status).toBe(409)
    expect((await call(OPERATOR(), 'DELETE', '/accounts/qn/a-own?user_id=u-b')).status).toBe(204)
    expect(accountStoreOf(sim.state).find('u-a', 'qn', 'a-own')).toBeDefined()
  })

  it.each([
    ['edit', 'PUT', '/accounts/qn/ops?user_id=admin', write({ id: 'ops' })],
    ['delete', 'DELETE', '/accounts/qn/ops?user_id=admin', undefined],
    ['cancel the login of', 'DELETE', '/accounts/qn/ops/login?user_id=admin', undefined],
  ])('a user space cannot %s a copy shared with it', async (_action, method, path, body) => {
    expect(await call(SHOP_A, method, path, body)).toEqual({ status: 403, body: { detail: '共享给你的账号不能在这里修改' } })
  })

  it.each([
    ['rename its account', 'PUT', '/accounts/qn/a-own', write({ id: 'renamed' }), 403],
    ['validate a rename', 'POST', '/accounts/validate?current_platform=qn&current_account_id=a-own', write({ id: 'renamed' }), 403],
    ['write into another space', 'POST', '/accounts?user_id=u-b', write(), 403],
    ["reach another space's account", 'PUT', '/accounts/qn/x?user_id=u-b', write({ id: 'x' }), 404],
    ['share', 'POST', '/accounts/qn/a-own/authorizations', { user_ids: ['u-b'] }, 403],
    ['open a workbench', 'POST', '/accounts/qn/a-own/workbench', undefined, 403],
  ])('a user space cannot %s', async (_action, method, path, body, status) => {
    expect((await call(SHOP_A, method, path, body)).status).toBe(status)
  })

  it('lets a user space change everything but the alias, and keeps the login state across a rename', async () => {
    const changed = await call(SHOP_A, 'PUT', '/accounts/qn/a-own', write({ id: 'a-own', platform: 'pdd', username: 'n', enabled: false }))
    expect(changed.body).toMatchObject({ id: 'a-own', platform: 'pdd', username: 'n', enabled: false, user_id: 'u-a' })
    await simCall(sim, {}, 'POST', '/__sim/accounts/next-login', { outcome: 'success' })
    expect((await call(OPERATOR(), 'POST', '/accounts', write({ id: 'to-rename', enabled: true }))).status).toBe(201)
    await call(OPERATOR(), 'PUT', '/accounts/qn/to-rename', write({ id: 'renamed', enabled: true }))
    expect((await call(OPERATOR(), 'GET', '/accounts/qn/renamed/login')).body).toMatchObject({ id: 'renamed' })
  })
})

describe('sharing', () => {
  it('shows a copy without the password in the shared space only, and announces the change there', async () => {
    const channels = await Promise.all(
      ['kovra-device.tok-a', 'kovra-device.tok-b', `kovra-token.${sim.state.operatorToken}`].map((p) => listenRealtime(sim, p)),
    )
    // The owner itself and repeats are dropped.
    const shared = await call(OPERATOR(), 'POST', '/accounts/qn/ops/authorizations', { user_ids: ['u-b', 'admin', 'u-b'] })
    expect(shared.body.authorized_users).toEqual([
      { user_id: 'admin', display_name: '管理员', kind: 'owner' },
      { user_id: 'u-b', display_name: '华南', kind: 'granted' },
    ])
    const seenByB = (await call(SHOP_B, 'GET', '/accounts')).body
    expect(seenByB).toEqual([expect.objectContaining({ id: 'ops', is_authorized_copy: true, user_id: '' })])
    expect(seenByB[0]).not.toHaveProperty('password')
    expect((await call(SHOP_A, 'GET', '/accounts')).body.map((row: { id: string }) => row.id)).toEqual(['a-own'])
    await new Promise((resolve) => setTimeout(resolve, 100))
    // Shop A lost the account and shop B gained it: both are told, and the operator.
    expect(channels.map((channel) => channel.events.filter((event) => event.type === 'accounts.updated').length)).toEqual([1, 1, 1])
    for (const channel of channels) channel.close()
  })

  it.each([
    ['an unknown space', { user_ids: ['nobody'] }, '用户空间 nobody 不存在'],
    ['a disabled space', { user_ids: ['u-off'] }, '用户空间 停用组 已停用'],
    ['more than 100 ids', { user_ids: Array.from({ length: 101 }, (_, index) => `u${index}`) }, '一次最多授权 100 个用户'],
    ['ids that are not text', { user_ids: [1] }, 'user_ids 必须是用户 ID 列表'],
  ])('refuses %s', async (_case, body, message) => {
    expect(await call(OPERATOR(), 'POST', '/accounts/qn/ops/authorizations', body)).toEqual({ status: 422, body: { detail: message } })
  })
})

describe('the scripted login', () => {
  async function settledLogin(who: Record<string, string>, path: string) {
    for (let tries = 0; tries < 200; tries += 1) {
      const answer = await call(who, 'GET', path)
      if (answer.body.status !== 'running') return answer.body
      await new Promise((resolve) => setTimeout(resolve, 10))
    }
    throw new Error('login did not move on')
  }

  it('keeps a new account once its login asks for a code and gets the right one; only owner and operator hear of it', async () => {
    const [a, b] = await Promise.all([listenRealtime(sim, 'kovra-device.tok-a'), listenRealtime(sim, 'kovra-device.tok-b')])
    const creation = call(SHOP_A, 'POST', '/accounts', write({ id: 'fresh', enabled: true }))
    expect(await settledLogin(SHOP_A, '/accounts/qn/fresh/login')).toMatchObject({ status: 'captcha_required' })
    expect((await call(SHOP_A, 'POST', '/accounts/qn/fresh/login/captcha', { code: '12345' })).status).toBe(422)
    expect((await call(SHOP_A, 'POST', '/accounts/qn/fresh/login/captcha', { code: '000000' })).body).toMatchObject({
      status: 'captcha_required',
      captcha_error: '验证码错误，请重新输入',
    })
    expect((await call(SHOP_A, 'POST', '/accounts/qn/fresh/login/captcha', { code: ' 135790 ' })).body).toMatchObject({ status: 'success' })
    expect(await creation).toMatchObject({ status: 201, body: { id: 'fresh', user_id: 'u-a' } })
    expect((await call(SHOP_A, 'POST', '/accounts/qn/fresh/login/captcha', { code: '135790' })).status).toBe(409)
    const statuses = (events: Array<{ type: string; payload?: any }>) =>
      events.filter((e) => e.type === 'accounts.login').map((e) => e.payload.status)
    expect(statuses(a.events)).toEqual(['running', 'captcha_required', 'captcha_required', 'success'])
    expect(statuses(b.events)).toEqual([])
    a.close()
    b.close()
  })

  it.each([
    ['error', '密码已过期', 400, '密码已过期'],
    ['cancelled', undefined, 409, '登录已取消'],
  ])('refuses the new account when its login ends in %s', async (outcome, message, status, detail) => {
    await simCall(sim, {}, 'POST', '/__sim/accounts/next-login', { outcome, message })
    expect(await call(OPERATOR(), 'POST', '/accounts', write({ id: `next-${outcome}`, enabled: true }))).toEqual({
      status,
      body: { detail },
    })
    expect(accountStoreOf(sim.state).find('admin', 'qn', `next-${outcome}`)).toBeUndefined()
  })

  it('is cancelled on request; a disabled new account starts none', async () => {
    const creation = call(OPERATOR(), 'POST', '/accounts', write({ id: 'to-cancel', enabled: true }))
    expect((await settledLogin(OPERATOR(), '/accounts/qn/to-cancel/login')).status).toBe('captcha_required')
    expect((await call(OPERATOR(), 'DELETE', '/accounts/qn/to-cancel/login')).body).toMatchObject({ status: 'cancelled' })
    expect(await creation).toEqual({ status: 409, body: { detail: '登录已取消' } })
    expect((await call(OPERATOR(), 'DELETE', '/accounts/qn/to-cancel/login')).status).toBe(404)
    await call(OPERATOR(), 'POST', '/accounts', write({ id: 'off', enabled: false }))
    expect((await call(OPERATOR(), 'GET', '/accounts/qn/off/login')).status).toBe(404)
  })

  it('logs an account in again once, not while a login runs, never a disabled one or a shared copy', async () => {
    await simCall(sim, {}, 'POST', '/__sim/accounts/next-login', { outcome: 'error', message: '密码已过期' })
    expect((await call(SHOP_A, 'POST', '/accounts/qn/a-own/login', {})).body).toMatchObject({ status: 'running', id: 'a-own' })
    expect((await call(SHOP_A, 'POST', '/accounts/qn/a-own/login', {})).body).toEqual({ detail: '该账号正在登录' })
    expect(await settledLogin(SHOP_A, '/accounts/qn/a-own/login')).toMatchObject({ status: 'error', message: '密码已过期' })
    expect((await call(SHOP_A, 'POST', '/accounts/qn/a-own/login', {})).status).toBe(200)
    await call(OPERATOR(), 'POST', '/accounts', write({ id: 'off-again', enabled: false }))
    expect((await call(OPERATOR(), 'POST', '/accounts/qn/off-again/login', {})).body).toEqual({ detail: '账号已停用，启用后才能登录' })
    // u-a holds a shared copy of the operator's "ops": only the owner logs it in.
    expect((await call(SHOP_A, 'POST', '/accounts/qn/ops/login', {})).status).toBeGreaterThanOrEqual(400)
  })
})

describe('the workbench', () => {
  it('is blocked by a running task of the account and opens by interrupting it', async () => {
    const queue = taskQueueOf(sim.state)
    const other = queue.add(
      {
        type: 'publish-item',
        title: '别的空间',
        status: 'processing',
        platform: 'qn',
        account: 'ops',
        user_id: 'u-b',
        user_display_name: '华南',
      },
      false,
    )
    const task = queue.add(
      {
        type: 'publish-item',
        title: '春装',
        status: 'processing',
        platform: 'qn',
        account: 'ops',
        user_id: 'admin',
        user_display_name: '管理员',
      },
      false,
    )
    expect((await call(OPERATOR(), 'POST', '/accounts/qn/ops/workbench')).body).toEqual({
      platform: 'qn',
      id: 'ops',
      running: false,
      blocked: true,
      task: { id: task.id, title: '春装' },
    })
    expect((await call(OPERATOR(), 'POST', '/accounts/qn/ops/workbench?interrupt=true')).body).toMatchObject({
      running: true,
      blocked: false,
    })
    expect([queue.get(task.id)?.status, queue.get(other.id)?.status]).toEqual(['cancelled', 'processing'])
    expect((await call(OPERATOR(), 'GET', '/accounts/qn/ops/workbench')).body.running).toBe(true)
    expect((await call(OPERATOR(), 'DELETE', '/accounts/qn/ops/workbench')).body.running).toBe(false)
  })
})
