import { describe, expect, it } from 'vitest'
import { buildTaskBody, fanOut, generatedMerchantCode, merchantCodes, priceText, type SubmissionContext } from './taskBody'
import { initialForm, type NewTaskForm } from './taskForm'
import type { LocalMaterialEntry } from '@/materials/materialEntries'

function entry(name: string, folderName: string | null = null): LocalMaterialEntry {
  return { id: name, name, path: `uploads/${name}`, file: null, url: '', video: /\.mp4$/.test(name), folderName }
}

function context(overrides: Partial<SubmissionContext> = {}): SubmissionContext {
  return {
    kind: 'publish-item',
    isAdmin: true,
    links: [],
    pddCapped: false,
    productPath: '',
    skuImagePaths: ['uploads/sku0.jpg', ''],
    cardCount: 2,
    pricing: { multi_account_price_decrement_enabled: true, multi_account_price_decrement_amount: '3' },
    ...overrides,
  }
}

function form(overrides: Partial<NewTaskForm> = {}): NewTaskForm {
  return { ...initialForm(), platform: 'qn', account: ['qn:shop1'], title: 'T恤', sizes: ['L', 'S'], ...overrides }
}

describe('task body', () => {
  it.each([
    [['12.5', '', '13'], '12.5 13'],
    [['1.2.3', ' 7元 '], '1.23 7'],
    [['', ''], ''],
  ])('price text of %j is %j', (prices, expected) => {
    expect(priceText(prices)).toBe(expected)
  })

  it('merchant codes fall back to the generated one and always end with one #', () => {
    expect(merchantCodes(['A1', ' ', 'B2#'], 3, '240501-0930-XY#')).toEqual(['A1#', '240501-0930-XY#', 'B2#'])
    expect(merchantCodes([], 1, 'G#')).toEqual(['G#'])
  })

  it('the generated code has the date, time and two characters without 0, 1, I or O', () => {
    const seen = new Set<string>()
    for (let i = 0; i < 64; i += 1) {
      const code = generatedMerchantCode(new Date(2024, 4, 1, 9, 5), () => i / 64)
      expect(code).toMatch(/^240501-0905-[2-9A-HJ-NP-Z]{2}#$/)
      seen.add(code.slice(12, 13))
    }
    expect(seen.size).toBe(32)
  })

  it.each([
    ['local', 'local-file', '', 'center'],
    ['link', 'short-video', '', 'top'],
    ['ai', 'ai-image', '', 'top'],
    ['chosen', 'local-file', 'nose', 'nose'],
  ] as const)('crop default for %s source', (_, source, crop, expected) => {
    const body = buildTaskBody(
      form({ material_source: source, crop_priority: crop }),
      context(),
      { contentType: '', templateIds: [], group: [] },
      'G#',
    )
    expect(body.crop_priority).toBe(expected)
  })

  it('maps a goods form onto the request fields', () => {
    const f = form({
      price: ['99', ''],
      colors: ['红'],
      merchant_code: ['M1'],
      shipping_time: '48',
      browser_mode: 'headed',
      watermark: 'wm',
      flip: true,
    })
    const body = buildTaskBody(f, context(), { contentType: '种草', templateIds: [], group: [entry('a.jpg'), entry('b.mp4')] }, 'G#')
    expect(body).toMatchObject({
      task_type: 'publish-item',
      platform: 'qn',
      account: ['qn:shop1'],
      browser_mode: 'headed',
      title: 'T恤',
      ai_generate_title: true,
      material_url: '',
      source_paths: ['uploads/a.jpg', 'uploads/b.mp4'],
      price: '99',
      multi_account_price_decrement_enabled: true,
      multi_account_price_decrement_amount: '3',
      shipping_time: '48',
      colors: ['红'],
      sku_images: ['uploads/sku0.jpg', ''],
      merchant_code: ['M1#', 'G#'],
      sizes: ['S', 'L'],
      content_type: '',
      item_ids: [],
      watermark: 'wm',
      flip: true,
      notes: '',
      vertical_image: '',
    })
    expect(body).not.toHaveProperty('content_image_groups')
    expect(buildTaskBody(f, context({ isAdmin: false }), { contentType: '', templateIds: [], group: [] }, 'G#').browser_mode).toBe(
      'headless',
    )
  })

  it('maps a content form: one type, item ids, picture groups and no goods fields', () => {
    const f = form({ item_ids: ['123'], ai_generate_title: false, watermark: 'wm', flip: true, shipping_time: '48', price: ['9'] })
    const body = buildTaskBody(
      f,
      context({ kind: 'publish-content', pddCapped: true }),
      { contentType: '搜推', templateIds: [], group: [entry('a.jpg'), entry('v.mp4')] },
      'G#',
    )
    expect(body).toMatchObject({
      task_type: 'publish-content',
      ai_generate_title: true,
      content_type: '搜推',
      item_ids: ['123'],
      content_image_groups: [['uploads/a.jpg']],
      price: '',
      shipping_time: '',
      colors: [],
      sku_images: [],
      merchant_code: [],
      sizes: [],
      watermark: '',
      flip: false,
      multi_account_price_decrement_enabled: false,
      multi_account_price_decrement_amount: '2',
    })
  })

  it('caps Pinduoduo goods at 9 pictures with every video kept; content is not capped', () => {
    const group = [...Array.from({ length: 12 }, (_, i) => entry(`p${i}.jpg`)), entry('v1.mp4'), entry('v2.mp4')]
    const goods = buildTaskBody(form({ platform: 'pdd' }), context({ pddCapped: true }), { contentType: '', templateIds: [], group }, 'G#')
    expect(goods.source_paths).toHaveLength(11)
    expect(goods.source_paths.slice(-2)).toEqual(['uploads/v1.mp4', 'uploads/v2.mp4'])
    const content = buildTaskBody(
      form({ platform: 'pdd' }),
      context({ kind: 'publish-content', pddCapped: true }),
      { contentType: '种草', templateIds: [], group },
      'G#',
    )
    expect(content.source_paths).toHaveLength(14)
  })

  it('an AI task carries the product, its one template and the trimmed prompt, and no SKU pictures', () => {
    const f = form({ material_source: 'ai-image', ai_image_template_ids: ['t1', 't2'], ai_image_prompt: ' 白底 ' })
    const body = buildTaskBody(f, context({ productPath: 'uploads/p.jpg' }), { contentType: '', templateIds: ['t2'], group: [] }, 'G#')
    expect(body).toMatchObject({
      ai_image_product_path: 'uploads/p.jpg',
      ai_image_template_ids: ['t2'],
      ai_image_prompt: '白底',
      sku_images: [],
      source_paths: [],
    })
  })

  it('a link task sends the recognised links, or the trimmed text', () => {
    const f = form({ material_source: 'short-video', material_url: ' 口令 ' })
    expect(
      buildTaskBody(f, context({ links: ['https://a/', 'https://b/'] }), { contentType: '', templateIds: [], group: [] }, 'G#')
        .material_url,
    ).toBe('https://a/\nhttps://b/')
    expect(buildTaskBody(f, context(), { contentType: '', templateIds: [], group: [] }, 'G#').material_url).toBe('口令')
  })
})

describe('fan-out', () => {
  const groups = [[entry('a1.jpg', 'A')], [entry('b1.jpg', 'B')], [entry('c1.jpg', 'C')], [entry('x.jpg'), entry('y.jpg')]]
  it.each([
    ['3 folders and loose files, both content types', 'publish-content', form({ content_type: ['种草', '搜推'] }), 8],
    ['goods with four groups', 'publish-item', form({ content_type: ['种草', '搜推'] }), 4],
    ['AI goods with three templates', 'publish-item', form({ material_source: 'ai-image', ai_image_template_ids: ['t1', 't2', 't3'] }), 3],
    [
      'AI content, two types, two templates',
      'publish-content',
      form({ material_source: 'ai-image', content_type: ['种草', '搜推'], ai_image_template_ids: ['t1', 't2'] }),
      4,
    ],
    ['links, one task', 'publish-item', form({ material_source: 'short-video' }), 1],
  ] as const)('%s', (_, kind, f, count) => {
    expect(fanOut(f, kind, groups)).toHaveLength(count)
  })

  it('nests content types, then templates, then material groups', () => {
    const parts = fanOut(form({ material_source: 'local-file', content_type: ['种草', '搜推'] }), 'publish-content', groups.slice(0, 2))
    expect(parts.map((part) => `${part.contentType}:${part.group[0].name}`)).toEqual([
      '种草:a1.jpg',
      '种草:b1.jpg',
      '搜推:a1.jpg',
      '搜推:b1.jpg',
    ])
  })
})
