import { describe, expect, it } from 'vitest'
import {
  accountTone,
  contentFormTone,
  contentTypeBadges,
  displayMerchantCode,
  formatTaskDate,
  publishKindTone,
  shippingTimeLabel,
  taskDisplayTitle,
  taskItemIds,
  taskOwnerName,
  taskPriceLabel,
} from './rowText'
import type { TaskRecord } from '@/stores/tasks/taskRecord'

const task = (fields: Partial<TaskRecord> = {}): TaskRecord => ({ id: 7, ...fields })

describe('row texts', () => {
  it.each([
    ['the title when set', { title: '夏季连衣裙' }, '夏季连衣裙'],
    ['item ids of a content task without title', { type: 'publish-content', title: ' ', item_ids: [101, '', '102'] }, '101,102'],
    ['the single item id of an older content task', { type: 'publish-content', item_id: 55 }, '55'],
    ['item ids are ignored for an item task', { type: 'publish-item', item_ids: [1], url: 'https://a.example/x' }, 'https://a.example/x'],
    ['the task number as last resort', {}, '任务 7'],
  ])('display title: %s', (_case, fields, expected) => {
    expect(taskDisplayTitle(task(fields))).toBe(expected)
  })

  it.each([
    [undefined, '-'],
    ['', '-'],
    ['2024-05-01 08:09:10', '2024-05-01 08:09'],
    ['2024-05-01T08:09:10', '2024-05-01 08:09'],
    ['2024-05-01T08:09', '2024-05-01 08:09'],
    ['2024-05-01', '2024-05-01'],
    ['yesterday', 'yesterday'],
  ])('date %j reads %j', (value, expected) => {
    expect(formatTaskDate(value)).toBe(expected)
  })

  it.each([
    ['59,69、79', '59 - 69 - 79'],
    [' 59，69 ', '59 - 69'],
    ['99', '99'],
    ['  ', ''],
    [undefined, ''],
  ])('price %j labels as %j', (price, expected) => {
    expect(taskPriceLabel(task({ price }))).toBe(expected)
  })

  it.each([
    ['A1# A1 B2#', 'A1# B2#'],
    ['X##，Y, ,X', 'X# Y#'],
    ['', ''],
  ])('merchant code %j shows %j', (merchant_code, expected) => {
    expect(displayMerchantCode(task({ merchant_code }))).toBe(expected)
  })

  it.each([
    [
      'published forms win',
      { type: 'publish-content', published_content_types: ['种草', '短视频'], content_type: '搜推' },
      ['种草', '短视频'],
    ],
    ['the requested form otherwise', { type: 'publish-content', published_content_types: [], content_type: '搜推' }, ['搜推']],
    ['none for item tasks', { type: 'publish-item', content_type: '种草' }, []],
  ])('content forms: %s', (_case, fields, expected) => {
    expect(contentTypeBadges(task(fields))).toEqual(expected)
  })

  it.each([
    ['种草', 'seeding'],
    ['图文', 'picture-text'],
    ['短视频', 'video'],
    ['长视频', 'video'],
    ['搜推', 'other'],
  ])('form %s has the %s tone', (form, tone) => {
    expect(contentFormTone(form)).toBe(tone)
  })

  it.each([
    ['item task', { type: 'publish-item', published_content_types: ['图文'] }, 'other'],
    ['content with picture and text', { type: 'publish-content', published_content_types: ['短视频', '图文'] }, 'picture-text'],
    ['content with video', { type: 'publish-content', content_type: '视频号' }, 'video'],
    ['plain seeding content', { type: 'publish-content', content_type: '搜推' }, 'seeding'],
  ])('kind badge tone of %s', (_case, fields, tone) => {
    expect(publishKindTone(task(fields))).toBe(tone)
  })

  it.each([
    ['24', { value: '24', unit: '小时' }],
    ['48', { value: '48', unit: '小时' }],
    ['7', { value: '7', unit: '天' }],
    ['', null],
  ])('shipping time %j', (shipping_time, expected) => {
    expect(shippingTimeLabel(task({ shipping_time }))).toEqual(expected)
  })

  it.each([
    ['another user space', { user_id: 'u-a', user_display_name: ' 华东店铺组 ' }, '华东店铺组'],
    ['the operator space', { user_id: 'admin', user_display_name: '管理员' }, ''],
    ['a name equal to the id', { user_id: 'u-a', user_display_name: 'u-a' }, ''],
    ['no name', { user_id: 'u-a' }, ''],
  ])('owner of %s', (_case, fields, expected) => {
    expect(taskOwnerName(task(fields))).toBe(expected)
  })

  it('item ids drop empty entries', () => {
    expect(taskItemIds(task({ item_ids: ['', 3, ' 4 '] }))).toEqual(['3', '4'])
  })
})

describe('account tone', () => {
  // Fixed expectations: the tone must not change between releases, or accounts change colour.
  it.each([
    ['shop-a', 2],
    [' shop-a ', 2],
    ['旗舰店', 4],
    ['店🍎铺', 1], // one unit per code point, not per surrogate half
    ['旗舰店长期合作账号abcdef', 0], // kept to 32 bits
    ['', null],
    [null, null],
  ])('%j has tone %j', (account, tone) => {
    expect(accountTone(account)).toBe(tone)
  })
})
