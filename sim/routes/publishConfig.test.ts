import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import { startSim, type RunningSim } from '../server'
import { simCall } from '../testing'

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
