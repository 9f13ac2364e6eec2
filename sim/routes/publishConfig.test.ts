import { afterAll, beforeAll, describe, expect, it, vi } from 'vitest'
import { startSim, type RunningSim } from '../server'
import { listenRealtime, simCall } from '../testing'

let sim: RunningSim
beforeAll(async () => {
  sim = await startSim({ port: 0, seed: 'demo' })
})
afterAll(() => sim.close())

const OPERATOR = () => ({ 'X-Kovra-Token': sim.state.operatorToken })
const SHOP_A = { Authorization: 'Bearer dev_demo_a1' }

describe('publish configuration', () => {
  it('answers the publish item configuration', async () => {
    const { status, body } = await simCall(sim, OPERATOR(), 'GET', '/config/publish-item')
    expect(status).toBe(200)
    expect(body.config).toMatchObject({ shipping_time: '15', sizes: ['S', 'M', 'L'], platform_shipping_times: { dy: '48' } })
  })

  it.each([
    ['the operator, own account with stored defaults', OPERATOR, '?platform=qn&account_id=qn-flagship', '48'],
    ['the operator, another space by user_id', OPERATOR, '?platform=qn&account_id=hd-qn-01&user_id=u-shop-a', '7'],
    ['a space, its own account', () => SHOP_A, '?platform=qn&account_id=hd-qn-01', '7'],
    // A space cannot read another space's settings by naming it.
    ['a space naming the operator space', () => SHOP_A, '?platform=qn&account_id=qn-flagship&user_id=admin', null],
    ['an account without stored defaults', OPERATOR, '?platform=dy&account_id=dy-official', null],
  ])('%s', async (_case, who, query, shipping) => {
    const { status, body } = await simCall(sim, who(), 'GET', `/config/publish-settings${query}`)
    expect(status).toBe(200)
    expect(body.item_defaults?.shipping_time ?? null).toBe(shipping)
    expect(body.content_rules).toMatchObject({ detect_duplicate_video: true })
  })

  it('refuses an unknown platform and overlong parameters', async () => {
    expect((await simCall(sim, OPERATOR(), 'GET', '/config/publish-settings?platform=xx')).status).toBe(422)
    expect((await simCall(sim, OPERATOR(), 'GET', `/config/publish-settings?platform=qn&account_id=${'a'.repeat(300)}`)).status).toBe(422)
  })
})

describe('per-account publish settings writes', () => {
  it('stores one part per write, answers the whole record and tells the owner', async () => {
    const space = await listenRealtime(sim, 'kovra-device.dev_demo_a1')
    const other = await listenRealtime(sim, 'kovra-device.dev_demo_b1')
    const path = '/config/publish-settings/account?platform=qn&account_id=hd-qn-01&user_id=u-shop-a'
    const item = await simCall(sim, OPERATOR(), 'PUT', path, { item_defaults: { price: '10 20', shipping_time: '24', sizes: ['M'] } })
    expect(item.status).toBe(200)
    const rules = await simCall(sim, OPERATOR(), 'PUT', path, { content_rules: { publish_seed_after_item: true, topic_keyword: '夏装' } })
    expect(rules.body).toMatchObject({ item_defaults: { price: '10 20' }, content_rules: { topic_keyword: '夏装' } })
    // The space reads what the operator wrote for it.
    expect(
      (await simCall(sim, SHOP_A, 'GET', '/config/publish-settings?platform=qn&account_id=hd-qn-01')).body.item_defaults.shipping_time,
    ).toBe('24')
    await vi.waitFor(() => expect(space.events.filter((event) => event.type === 'publish_settings.updated')).toHaveLength(2))
    expect(other.events.some((event) => event.type === 'publish_settings.updated')).toBe(false)
    space.close()
    other.close()
  })

  it.each([
    ['both parts at once', { item_defaults: {}, content_rules: {} }],
    ['neither part', {}],
    ['a flag that is no boolean', { content_rules: { detect_duplicate_video: 'yes' } }],
    ['too many sizes', { item_defaults: { sizes: Array.from({ length: 40 }, (_, n) => `S${n}`) } }],
  ])('refuses %s', async (_case, body) => {
    expect(
      (await simCall(sim, OPERATOR(), 'PUT', '/config/publish-settings/account?platform=qn&account_id=qn-flagship', body)).status,
    ).toBe(422)
  })

  it('refuses unknown accounts and another space named by a user space', async () => {
    expect(
      (await simCall(sim, OPERATOR(), 'PUT', '/config/publish-settings/account?platform=qn&account_id=nope', { content_rules: {} })).status,
    ).toBe(404)
    expect(
      (await simCall(sim, SHOP_A, 'PUT', '/config/publish-settings/account?platform=qn&account_id=qn-flagship', { content_rules: {} }))
        .status,
    ).toBe(404)
  })
})
