// The accounts store against a real sim: what each space sees, the newest load winning, deletion
// by owner, and reloads that keep only a few status requests in flight.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { useSimBackend } from '@/testing/simBackend'
import { OPERATOR_DEVICE, SHOP_A_DEVICE } from '@/testing/spacesSim'
import { accountStoreOf, type SimAccount } from '../../../sim/accountStore'
import { accountSessionsOf } from '../../../sim/accountSessions'
import { taskQueueOf } from '../../../sim/taskQueue'
import { scaleRequestBounds } from '@/core/request'
import { STATUS_REQUEST_LIMIT, useAccountsStore } from './store'
import type { AccountRecord } from './accountRecord'

const backend = useSimBackend({ speed: 50 })

function seedAccounts(rows: Array<Partial<SimAccount> & Pick<SimAccount, 'platform' | 'id' | 'owner'>>): void {
  const store = accountStoreOf(backend.sim.state)
  for (const row of [...store.all()]) store.remove(row)
  for (const row of rows) store.add({ username: '', password: 'secret', enabled: true, ...row })
}

const FIXTURE = [
  { platform: 'qn', id: 'ops-qn', owner: 'admin', username: 'ops_qn' },
  { platform: 'dy', id: 'ops-dy-off', owner: 'admin', enabled: false },
  { platform: 'pdd', id: 'shared', owner: 'admin', granted: ['u-shop-a'] },
  { platform: 'qn', id: 'a-qn', owner: 'u-shop-a' },
  { platform: 'qn', id: 'b-qn', owner: 'u-shop-b' },
]

const asOperator = () => backend.store.connect({ config: { baseUrl: backend.sim.url, deviceToken: OPERATOR_DEVICE }, persist: false })
const asShopA = () => backend.store.connect({ config: { baseUrl: backend.sim.url, deviceToken: SHOP_A_DEVICE }, persist: false })
const keysOf = (accounts: AccountRecord[]) => accounts.map((account) => `${account.user_id || 'admin'}/${account.platform}:${account.id}`)

beforeEach(() => seedAccounts(FIXTURE))
afterEach(() => vi.restoreAllMocks())

describe('loading accounts', () => {
  it.each([
    { who: 'operator', args: [], expected: ['admin/qn:ops-qn', 'admin/pdd:shared', 'u-shop-a/qn:a-qn', 'u-shop-b/qn:b-qn'] },
    {
      who: 'operator',
      args: [undefined, true],
      expected: ['admin/qn:ops-qn', 'admin/dy:ops-dy-off', 'admin/pdd:shared', 'u-shop-a/qn:a-qn', 'u-shop-b/qn:b-qn'],
    },
    { who: 'operator', args: ['qn', true], expected: ['admin/qn:ops-qn', 'u-shop-a/qn:a-qn', 'u-shop-b/qn:b-qn'] },
    { who: 'operator', args: [undefined, true, 'u-shop-a'], expected: ['u-shop-a/qn:a-qn', 'admin/pdd:shared'] },
    { who: 'shop A', args: [undefined, true], expected: ['u-shop-a/qn:a-qn', 'admin/pdd:shared'] },
  ] as Array<{ who: string; args: [string?, boolean?, string?]; expected: string[] }>)(
    '$who with $args',
    async ({ who, args, expected }) => {
      await (who === 'operator' ? asOperator() : asShopA())
      const accounts = useAccountsStore()
      await accounts.loadAccounts(...args)
      expect(keysOf(accounts.accounts)).toEqual(expected)
    },
  )

  it("gives another space's copy without the shop password", async () => {
    await asShopA()
    const accounts = useAccountsStore()
    await accounts.loadAccounts()
    const [own, copy] = accounts.accounts
    expect(own).toMatchObject({ id: 'a-qn', password: 'secret', is_authorized_copy: false })
    expect(copy).toMatchObject({ id: 'shared', is_authorized_copy: true, user_id: '' })
    expect(copy).not.toHaveProperty('password')
  })

  it('keeps the answer of the newest load, and the list when a load fails', async () => {
    await asOperator()
    const accounts = useAccountsStore()
    await Promise.all([accounts.loadAccounts(undefined, true), accounts.loadAccounts('pdd')])
    expect(keysOf(accounts.accounts)).toEqual(['admin/pdd:shared'])

    await fetch(`${backend.sim.url}/__sim/fail-next`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ status: 500, path: '/accounts', body: { detail: '数据库忙' } }),
    })
    await expect(accounts.loadAccounts()).rejects.toThrow('数据库忙')
    expect(accounts.error).toBe('数据库忙')
    expect(accounts.loading).toBe(false)
    expect(keysOf(accounts.accounts)).toEqual(['admin/pdd:shared'])
  })
})

describe('deleting', () => {
  // The same alias in the operator's space (empty user_id) and in a user space.
  beforeEach(() =>
    seedAccounts([
      { platform: 'qn', id: 'twin', owner: 'admin' },
      { platform: 'qn', id: 'twin', owner: 'u-shop-a' },
    ]),
  )

  it.each([
    { owner: '', left: ['u-shop-a/qn:twin'] },
    { owner: 'u-shop-a', left: ['admin/qn:twin'] },
  ])('with owner "$owner" removes only that row, here and on the server', async ({ owner, left }) => {
    await asOperator()
    const accounts = useAccountsStore()
    await accounts.loadAccounts(undefined, true)
    await accounts.deleteAccount('qn', 'twin', owner)
    expect(keysOf(accounts.accounts)).toEqual(left)
    await accounts.loadAccounts(undefined, true)
    expect(keysOf(accounts.accounts)).toEqual(left)
  })
})

describe('reloading statuses', () => {
  /** Counts account status requests and the most that were in flight at once. */
  function recordStatusRequests() {
    const seen = { total: 0, inFlight: 0, most: 0, paths: [] as string[] }
    const realFetch = globalThis.fetch
    vi.spyOn(globalThis, 'fetch').mockImplementation(async (input, init) => {
      const url = String(input)
      const isStatus = /\/accounts\/[^/]+\/[^/]+\/(workbench|login)$/.test(new URL(url).pathname)
      if (!isStatus) return realFetch(input, init)
      seen.total += 1
      seen.paths.push(new URL(url).pathname)
      seen.most = Math.max(seen.most, ++seen.inFlight)
      try {
        return await realFetch(input, init)
      } finally {
        seen.inFlight -= 1
      }
    })
    return seen
  }

  beforeEach(() =>
    seedAccounts(
      Array.from({ length: 12 }, (_, index) => ({ platform: 'qn', id: `shop-${index}`, owner: index % 2 ? 'admin' : 'u-shop-a' })),
    ),
  )

  it('operator: every workbench and login status, a few at a time', async () => {
    await asOperator()
    const sessions = accountSessionsOf(backend.sim.state)
    const first = accountStoreOf(backend.sim.state).all()[0]
    sessions.markLoggedIn(first)
    sessions.openWorkbench(first, false)
    const accounts = useAccountsStore()
    const seen = recordStatusRequests()
    await accounts.reload()
    expect(seen.total).toBe(24)
    expect(seen.most).toBeLessThanOrEqual(STATUS_REQUEST_LIMIT)
    expect(seen.most).toBeGreaterThan(1)
    expect(accounts.accounts).toHaveLength(12)
    expect(accounts.workbenchSessions['qn:shop-0']).toBe(true)
    expect(Object.keys(accounts.workbenchSessions)).toHaveLength(12)
    // Accounts that never logged in answer 404; those failures are ignored.
    expect(accounts.loginSessions).toEqual({ 'qn:shop-0': expect.objectContaining({ status: 'success' }) })
  })

  it('a user space asks for no workbench', async () => {
    await asShopA()
    const accounts = useAccountsStore()
    const seen = recordStatusRequests()
    await accounts.reload()
    expect(seen.paths.every((path) => path.endsWith('/login'))).toBe(true)
    expect(seen.total).toBe(6)
  })

  it('a poll round asked for while one runs joins it', async () => {
    await asOperator()
    const accounts = useAccountsStore()
    await accounts.loadAccounts(undefined, true)
    const seen = recordStatusRequests()
    await Promise.all([accounts.refreshWorkbenchStatuses(), accounts.refreshWorkbenchStatuses()])
    expect(seen.total).toBe(12)
  })

  it('reloads asked for during a reload cause exactly one more', async () => {
    await asShopA()
    const accounts = useAccountsStore()
    const seen = recordStatusRequests()
    await Promise.all([accounts.reload(), accounts.reload(), accounts.reload()])
    expect(seen.total).toBe(12)
  })
})

describe('sessions', () => {
  it('a blocked workbench opens once its task is interrupted', async () => {
    await asOperator()
    const task = taskQueueOf(backend.sim.state).add(
      {
        type: 'publish-item',
        title: '冬季新款',
        status: 'processing',
        platform: 'qn',
        account: 'ops-qn',
        user_id: 'admin',
        user_display_name: '管理员',
      },
      false,
    )
    const accounts = useAccountsStore()
    const blocked = await accounts.openWorkbench('qn', 'ops-qn')
    expect(blocked).toMatchObject({ running: false, blocked: true, task: { title: '冬季新款' } })
    expect(accounts.workbenchSessions['qn:ops-qn']).toBe(false)
    const opened = await accounts.openWorkbench('qn', 'ops-qn', true)
    expect(opened).toMatchObject({ running: true, blocked: false })
    expect(accounts.workbenchSessions['qn:ops-qn']).toBe(true)
    expect(taskQueueOf(backend.sim.state).get(task.id)?.status).toBe('cancelled')
    await accounts.closeWorkbench('qn', 'ops-qn')
    expect(accounts.workbenchSessions['qn:ops-qn']).toBe(false)
  })

  it('adding an enabled account waits for its login: code asked, a wrong code refused, the right one accepted', async () => {
    await asShopA()
    const accounts = useAccountsStore()
    const saving = accounts.saveAccount({ id: '新店 01', platform: 'dy', username: 'new_shop', password: 'pw', enabled: true })
    await vi.waitUntil(async () => (await accounts.loadLoginStatus('dy', '新店 01').catch(() => null))?.status === 'captcha_required', {
      timeout: 3000,
    })
    expect(await accounts.submitLoginCaptcha('dy', '新店 01', '000000')).toMatchObject({
      status: 'captcha_required',
      captcha_error: '验证码错误，请重新输入',
    })
    expect(await accounts.submitLoginCaptcha('dy', '新店 01', '246810')).toMatchObject({ status: 'success' })
    expect(await saving).toMatchObject({ id: '新店 01', user_id: 'u-shop-a' })
    expect(keysOf(accounts.accounts)).toContain('u-shop-a/dy:新店 01')
    expect(accounts.loginSessions['dy:新店 01'].status).toBe('success')
  })
})

describe('the bound of adding an enabled account', () => {
  // Every bound shrunk 20 times: a request gives up after 1.5 s of silence by default. The sim, at
  // its speed, waits 5 s for a login code, and the add's own bound must still be above that.
  beforeEach(() => scaleRequestBounds(0.05))
  afterEach(() => scaleRequestBounds(1))

  it.each([
    { name: 'a code typed after the default bound has passed', code: '246810', expected: { id: '慢店', user_id: 'u-shop-a' } },
    { name: 'no code at all, until the server stops waiting for one', code: null, expected: '验证码等待超时，请重新登录' },
  ])(
    '$name ends with the server’s outcome, not a time-out',
    async ({ code, expected }) => {
      await asShopA()
      const accounts = useAccountsStore()
      const saving = accounts.saveAccount({ id: '慢店', platform: 'qn', username: 'slow', password: 'pw', enabled: true }).then(
        (created) => created,
        (error: Error) => error.message,
      )
      await vi.waitUntil(async () => (await accounts.loadLoginStatus('qn', '慢店').catch(() => null))?.status === 'captcha_required', {
        timeout: 3000,
      })
      if (code) {
        await new Promise((resolve) => setTimeout(resolve, 2000))
        await accounts.submitLoginCaptcha('qn', '慢店', code)
      }
      const outcome = await saving
      if (typeof expected === 'string') expect(outcome).toBe(expected)
      else expect(outcome).toMatchObject(expected)
    },
    15000,
  )
})
