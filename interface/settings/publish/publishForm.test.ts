import { describe, expect, it } from 'vitest'
import { readPlatformPricing, PRICING_STORAGE_KEY } from '@/publish-form/publishDefaults'
import { cleanNumber, itemFormOf, itemWireOf, joinPrices, publishAccountKey, splitPrices, writePlatformPricing } from './publishForm'

describe('prices and numbers', () => {
  it.each([
    ['12, 15、18', ['12', '15', '18']],
    ['9.9\n19，29', ['9.9', '19', '29']],
    ['', ['888']],
  ])('splits %j', (text, prices) => expect(splitPrices(text)).toEqual(prices))

  it.each([
    [['¥12.5.0', ' 20 '], '12.50 20'],
    [['abc', ''], '888'],
  ])('joins %j', (prices, text) => expect(joinPrices(prices)).toBe(text))

  it.each([
    ['12.3.4元', '5', '12.34'],
    ['', '95', '95'],
    ['九十', '95', '95'],
  ])('cleans %j', (value, fallback, cleaned) => expect(cleanNumber(value, fallback)).toBe(cleaned))

  it.each([
    ['2', '3'],
    ['48', '48'],
    ['16', '15'],
  ])('shipping time %s reads and sends as %s', (value, shown) => {
    const form = itemFormOf({ shipping_time: value })
    expect(form.shipping_time).toBe(shown)
    expect(itemWireOf(form).shipping_time).toBe(shown)
  })
})

describe('account key of the publish panel', () => {
  it.each([
    [{ user_id: 'u-shop-a', platform: 'qn', id: 'hd-qn-01' }, 'u-shop-a:qn:hd-qn-01'],
    [{ platform: 'pdd', id: 'pdd-outlet' }, ':pdd:pdd-outlet'],
    [{ user_id: null, platform: 'dy', id: 'a:b' }, ':dy:a:b'],
  ])('%j', (account, key) => expect(publishAccountKey(account)).toBe(key))
})

describe('local pricing rule', () => {
  const storage = () => {
    const data = new Map<string, string>()
    return { getItem: (key: string) => data.get(key) ?? null, setItem: (key: string, value: string) => void data.set(key, value) }
  }

  it('keeps other platforms and cleans the amount', () => {
    const store = storage()
    store.setItem(
      PRICING_STORAGE_KEY,
      JSON.stringify({ pdd: { multi_account_price_decrement_enabled: true, multi_account_price_decrement_amount: '3' } }),
    )
    writePlatformPricing(store, 'qn', { multi_account_price_decrement_enabled: true, multi_account_price_decrement_amount: '¥1.5元' })
    expect(readPlatformPricing(store, 'qn')).toEqual({
      multi_account_price_decrement_enabled: true,
      multi_account_price_decrement_amount: '1.5',
    })
    expect(readPlatformPricing(store, 'pdd').multi_account_price_decrement_amount).toBe('3')
  })

  it('rewrites a stored text that does not parse instead of never saving', () => {
    const store = storage()
    store.setItem(PRICING_STORAGE_KEY, '{broken')
    writePlatformPricing(store, 'dy', { multi_account_price_decrement_enabled: true, multi_account_price_decrement_amount: '2' })
    expect(readPlatformPricing(store, 'dy').multi_account_price_decrement_enabled).toBe(true)
  })
})
