import { describe, expect, it } from 'vitest'
import { readPlatformPricing, resolveLocalDefaults, type PublishItemConfig } from './publishDefaults'

const config: PublishItemConfig = {
  shipping_time: '7',
  sizes: ['XL', 'M'],
  enable_premium_sku: true,
  platform_configs: { qn: { sizes: ['S', 'L'], enable_premium_sku: false }, dy: { shipping_time: '' } },
  platform_shipping_times: { dy: '48', pdd: '5' },
  account_configs: {
    'qn:shop1': { shipping_time: '24', enable_premium_sku: true },
    'pdd:shop2': { sizes: ['均码', 'S'] },
  },
}

describe('local resolution of account defaults', () => {
  it.each([
    ['account level over platform level', 'qn', 'shop1', { shipping_time: '24', sizes: ['S', 'L'], enable_premium_sku: true }],
    ['platform level, no account entry: premium off', 'qn', 'other', { shipping_time: '7', sizes: ['S', 'L'], enable_premium_sku: false }],
    [
      'platform shipping time when the platform entry has none',
      'dy',
      'x',
      { shipping_time: '48', sizes: ['M', 'XL'], enable_premium_sku: false },
    ],
    [
      'account entry inherits the platform premium setting',
      'pdd',
      ' shop2 ',
      { shipping_time: '5', sizes: ['均码'], enable_premium_sku: true },
    ],
  ])('%s', (_, platform, account, expected) => {
    expect(resolveLocalDefaults(config, platform, account)).toEqual(expected)
  })

  it('an empty configuration gives 15 days and S, M, L', () => {
    expect(resolveLocalDefaults({}, 'qn', 'a')).toEqual({ shipping_time: '15', sizes: ['S', 'M', 'L'], enable_premium_sku: false })
    expect(resolveLocalDefaults({ shipping_time: 'x' }, 'qn', 'a').shipping_time).toBe('15')
  })
})

describe('multi-account pricing from local storage', () => {
  const storage = (text: string | null) => ({ getItem: () => text })
  it.each([
    [null, { multi_account_price_decrement_enabled: false, multi_account_price_decrement_amount: '2' }],
    ['not json', { multi_account_price_decrement_enabled: false, multi_account_price_decrement_amount: '2' }],
    [
      '{"qn":{"multi_account_price_decrement_enabled":1,"multi_account_price_decrement_amount":" 3.5 "}}',
      { multi_account_price_decrement_enabled: true, multi_account_price_decrement_amount: '3.5' },
    ],
    [
      '{"qn":{"multi_account_price_decrement_enabled":true,"multi_account_price_decrement_amount":""}}',
      { multi_account_price_decrement_enabled: true, multi_account_price_decrement_amount: '2' },
    ],
    [
      '{"dy":{"multi_account_price_decrement_enabled":true}}',
      { multi_account_price_decrement_enabled: false, multi_account_price_decrement_amount: '2' },
    ],
  ])('%s', (stored, expected) => {
    expect(readPlatformPricing(storage(stored), 'qn')).toEqual(expected)
  })
})
