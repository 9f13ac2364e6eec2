import { describe, expect, it } from 'vitest'
import { initialForm, type NewTaskForm } from '@/publish-form/taskForm'
import { pddCapWarning, sizesHint, stepOneValid, stepTwoValid, validationMessages, type FlowFacts } from './validation'

const facts = (overrides: Partial<FlowFacts> = {}): FlowFacts => ({
  kind: 'publish-item',
  localCount: 1,
  localUploading: false,
  hasProduct: false,
  skuUploading: false,
  ...overrides,
})

const ready = (overrides: Partial<NewTaskForm> = {}): NewTaskForm => ({
  ...initialForm(),
  platform: 'qn',
  account: ['qn:a'],
  title: '标题',
  sizes: ['S', 'M'],
  ...overrides,
})

describe('validation messages', () => {
  it.each([
    ['a complete goods form', ready(), facts(), []],
    [
      'no local material, no account, no title, one size',
      ready({ account: [], title: ' ', sizes: ['S'] }),
      facts({ localCount: 0 }),
      ['请至少添加一个本地素材文件。', '请至少选择一个发布账号。', '请填写商品标题。', '请至少选择两个商品尺码，或开启均码。'],
    ],
    ['one size alone is enough', ready({ sizes: ['均码'] }), facts(), []],
    ['blank links', ready({ material_source: 'short-video', material_url: '  ' }), facts(), ['请填写素材链接。']],
    [
      'AI without product or template',
      ready({ material_source: 'ai-image' }),
      facts(),
      ['请添加 AI 生图的商品参考图。', '请至少选择一个 AI 生图模板。'],
    ],
    ['no platform', ready({ platform: '' }), facts(), ['请选择发布平台。']],
    [
      'bad prices listed once; the blank among them would shift the last price',
      ready({ price: ['0', '1.234', '', '5'] }),
      facts(),
      ['价格仅支持大于 0 的数字，最多保留两位小数。', 'SKU 价格不能在中间留空：请填写 SKU 3 的价格，或把没有价格的 SKU 移到最后。'],
    ],
    [
      'a blank first price before a priced card',
      ready({ colors: ['白', '黑'], price: ['', '79'] }),
      facts(),
      ['SKU 价格不能在中间留空：请填写 白 的价格，或把没有价格的 SKU 移到最后。'],
    ],
    ['trailing blank prices are kept blank', ready({ price: ['79', ''] }), facts(), []],
    ['shipping outside the range', ready({ shipping_time: '20' }), facts(), ['发货时间仅支持 24/48 小时或 3-15 天。']],
    [
      'content stops after its own checks',
      ready({ title: '', sizes: [], item_ids: [], content_type: [] }),
      facts({ kind: 'publish-content' }),
      ['发布内容时请至少填写一个商品 ID。', '请至少选择一种发布内容类型。'],
    ],
  ])('%s', (_, form, f, expected) => {
    expect(validationMessages(form, f)).toEqual(expected)
  })
})

describe('step validity', () => {
  it.each([
    ['links present', ready({ material_source: 'short-video', material_url: 'x' }), facts(), true],
    ['local upload running', ready(), facts({ localUploading: true }), false],
    [
      'AI with product and template',
      ready({ material_source: 'ai-image', ai_image_template_ids: ['t'] }),
      facts({ hasProduct: true }),
      true,
    ],
  ])('step 1: %s', (_, form, f, valid) => {
    expect(stepOneValid(form, f)).toBe(valid)
  })

  it.each([
    ['complete goods', ready(), facts(), true],
    ['a SKU picture uploading', ready(), facts({ skuUploading: true }), false],
    ['content without item ids', ready(), facts({ kind: 'publish-content' }), false],
    ['content with item ids', ready({ item_ids: ['1'] }), facts({ kind: 'publish-content' }), true],
  ])('step 2: %s', (_, form, f, valid) => {
    expect(stepTwoValid(form, f)).toBe(valid)
  })
})

describe('warnings before submitting', () => {
  const CAP = '拼多多主图最多 9 张，提交时只使用前 9 张图片。'
  it.each([
    ['nine pictures fit', 9, ['pdd:main'], ''],
    ['Pinduoduo accounts alone', 12, ['pdd:main', 'pdd:outlet'], CAP],
    ['the platform chosen before any account', 12, [], CAP],
    [
      'a mixed choice names the other tasks that are capped too',
      12,
      ['qn:flagship', 'pdd:main', 'dy:official'],
      `${CAP}因为选了拼多多账号（main），这次提交中 flagship、official 的任务也只使用前 9 张；要让它们用上全部 12 张，请分开提交。`,
    ],
  ])('picture cap: %s', (_, pictures, keys, expected) => {
    expect(pddCapWarning(pictures, keys)).toBe(expected)
  })

  it.each([
    ['one account', ready({ sizes: [] }), ''],
    [
      'two accounts and one size',
      ready({ account: ['qn:a', 'qn:b'], sizes: ['M'] }),
      '已选择 2 个账号，每个账号的任务都需要尺码：请至少选择两个尺码，或开启均码。',
    ],
    ['two accounts and one size for all', ready({ account: ['qn:a', 'qn:b'], sizes: ['均码'] }), ''],
  ])('sizes: %s', (_, form, expected) => {
    expect(sizesHint(form, 'publish-item')).toBe(expected)
  })
})
