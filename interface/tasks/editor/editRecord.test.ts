import { describe, expect, it } from 'vitest'
import { ApiError } from '@/core/request'
import type { TaskRecord } from '@/stores/tasks/taskRecord'
import { accountAuthorizationOf, sharedUserIdsWith } from './accountAuthorization'
import { buildEditRecord, editFormOf, pictureGroupSizesOf, rebuildPictureGroups, skuCountOf, type EditContext } from './editRecord'

const goods = (fields: Partial<TaskRecord> = {}): TaskRecord => ({ id: 7, type: 'publish-item', ...fields })
const content = (fields: Partial<TaskRecord> = {}): TaskRecord => ({ id: 8, type: 'publish-content', ...fields })

function recordOf(task: TaskRecord, change: (form: ReturnType<typeof editFormOf>) => void = () => {}, context: Partial<EditContext> = {}) {
  const form = editFormOf(task, true)
  change(form)
  const kind = task.type === 'publish-content' ? 'publish-content' : 'publish-item'
  return buildEditRecord(form, {
    kind,
    isAdmin: true,
    skuCount: skuCountOf(kind, form),
    pictureGroupSizes: pictureGroupSizesOf(task),
    reorderedByHand: false,
    ...context,
  })
}

describe('the form filled from a task', () => {
  it.each([
    ['prices split at blanks and both commas, each cleaned', { price: '59.9，69元, 7.5.1  abc' }, 'price', ['59.9', '69', '7.51']],
    [
      'merchant codes lose repeated marks, get one, and fill up to the SKU count with the first',
      { merchant_code: 'A1## B2', colors: ['红', '蓝', '绿'] },
      'merchant_code',
      ['A1#', 'B2#', 'A1#'],
    ],
    ['no merchant code fills the SKU with an empty one', {}, 'merchant_code', ['']],
    ['a missing shipping time is 15 days; an odd one is clamped', {}, 'shipping_time', '15'],
    ['an odd shipping time is clamped into 3 to 15 days', { shipping_time: '2天' }, 'shipping_time', '3'],
    ['sizes in standard order', { size: ['L', 'S', 'M'] }, 'size', ['S', 'M', 'L']],
    ['the single item id when there is no list', { item_id: 12345 }, 'item_ids', ['12345']],
    ['a missing platform is qn', {}, 'platform', 'qn'],
  ])('%s', (_case, fields, key, expected) => {
    expect(editFormOf(goods(fields), true)[key as keyof ReturnType<typeof editFormOf>]).toEqual(expected)
  })

  it('a non-operator never keeps the browser shown', () => {
    expect(editFormOf(goods({ headed: true }), false).headed).toBe(false)
    expect(editFormOf(goods({ headed: true }), true).headed).toBe(true)
  })

  it.each([
    [
      'own SKU pictures win, material pictures fill the rest in order',
      { sku_images: ['s1.png', ''], colors: ['a', 'b', 'c'], input_paths: ['m1.png', 'clip.mp4', 'm2.png', 'm3.png'] },
      ['s1.png', 'm2.png', 'm3.png'],
    ],
    [
      'the first material picture for SKUs beyond the materials',
      { colors: ['a', 'b', 'c'], input_paths: ['clip.MOV', 'm1.png'] },
      ['m1.png', 'm1.png', 'm1.png'],
    ],
    ['no picture at all leaves an empty text', { input_paths: ['clip.mp4'] }, ['']],
  ])('SKU pictures: %s', (_case, fields, expected) => {
    expect(editFormOf(goods(fields), true).sku_images).toEqual(expected)
  })
})

describe('the edit record', () => {
  it.each([
    [
      'a goods task pads every SKU list to the SKU count',
      goods({ colors: ['红', '蓝', '绿'], price: '59', merchant_code: 'A1' }),
      {
        price: ['59', '', ''],
        colors: ['红', '蓝', '绿'],
        merchant_code: ['A1#', 'A1#', 'A1#'],
        sku_images: ['', '', ''],
      },
    ],
    [
      'a goods task with more prices than colours',
      goods({ price: '59 69', colors: ['红'] }),
      { price: ['59', '69'], colors: ['红', ''], merchant_code: ['', ''] },
    ],
    [
      'a content task keeps only non-empty cleaned prices and pads nothing',
      content({ price: '5元 ,', colors: ['红'] }),
      { price: ['5'], colors: ['红'], merchant_code: [] },
    ],
  ])('%s', (_case, task, expected) => {
    expect(recordOf(task)).toMatchObject(expected)
  })

  it('codes typed without the mark get it, blank ones stay blank', () => {
    const record = recordOf(goods({ colors: ['a', 'b', 'c'] }), (form) => (form.merchant_code = [' X9 ', 'Y7#', '']))
    expect(record.merchant_code).toEqual(['X9#', 'Y7#', ''])
  })

  it('an item task without its own SKU pictures sends its material pictures as SKU pictures', () => {
    expect(recordOf(goods({ colors: ['a', 'b'], input_paths: ['p1.png', 'p2.png'] })).sku_images).toEqual(['p1.png', 'p2.png'])
  })

  it.each([
    ['no reorder by hand sends no smart_sort', false, undefined],
    ['a reorder by hand sends smart_sort false', true, false],
  ])('%s', (_case, reorderedByHand, expected) => {
    const record = recordOf(goods({ input_paths: ['a.png'] }), () => {}, { reorderedByHand })
    expect('smart_sort' in record).toBe(expected !== undefined)
    expect(record.smart_sort).toBe(expected)
  })

  it('the browser mode goes only from an operator', () => {
    expect(recordOf(goods({ headed: true }), () => {}, { isAdmin: false }).headed).toBe(false)
  })
})

describe('picture groups', () => {
  const five = ['1.png', '2.png', 'v.mp4', '3.png', '4.png', '5.png']
  it.each([
    [
      'sizes 3 and 2 over five pictures and a video',
      five,
      [3, 2],
      [
        ['1.png', '2.png', '3.png'],
        ['4.png', '5.png'],
      ],
    ],
    [
      'two pictures more join the last group',
      [...five, '6.png', '7.png'],
      [3, 2],
      [
        ['1.png', '2.png', '3.png'],
        ['4.png', '5.png', '6.png', '7.png'],
      ],
    ],
    ['fewer pictures than the sizes stop early, no empty group', ['1.png', '2.png'], [3, 2], [['1.png', '2.png']]],
    [
      'sizes that are not positive whole numbers are skipped',
      ['1.png', '2.png', '3.png'],
      [0, 1.5, 2, -1, 1],
      [['1.png', '2.png'], ['3.png']],
    ],
    ['no usable size: one group with all pictures', ['1.png', '2.png'], [0], [['1.png', '2.png']]],
    ['no pictures: no groups', ['v.mp4'], [2], []],
  ])('%s', (_case, paths, sizes, expected) => {
    expect(rebuildPictureGroups(paths, sizes)).toEqual(expected)
  })

  it('a content task keeps its groups by the non-empty entries each had; other tasks send none', () => {
    const task = content({
      input_paths: five,
      content_image_groups: [
        ['1.png', '2.png', ''],
        ['3.png', '4.png', '5.png'],
      ],
    })
    expect(pictureGroupSizesOf(task)).toEqual([2, 3])
    expect(recordOf(task).content_image_groups).toEqual([
      ['1.png', '2.png'],
      ['3.png', '4.png', '5.png'],
    ])
    expect('content_image_groups' in recordOf(content({ input_paths: five }))).toBe(false)
    expect('content_image_groups' in recordOf(goods({ input_paths: five, content_image_groups: [['1.png']] }))).toBe(false)
  })
})

describe('the account authorization refusal', () => {
  const detail = {
    code: 'ACCOUNT_AUTHORIZATION_REQUIRED',
    message: '',
    account: { id: 'dy-official', platform: 'dy', user_id: 'admin', authorized_user_ids: ['u-b', ' ', 3] },
    target_user: { id: 'u-a', display_name: '华东店铺组' },
  }
  const refusal = (body: unknown) => new ApiError('refused', 403, body)

  it('is read with the fallback message and only non-blank shared spaces', () => {
    const read = accountAuthorizationOf(refusal(detail))
    expect(read).toMatchObject({
      message: '账号尚未授权给该用户空间。',
      account: { authorized_user_ids: ['u-b'] },
      target_user: { id: 'u-a' },
    })
    expect(sharedUserIdsWith(read!)).toEqual(['u-b', 'u-a'])
  })

  it.each([
    ['another code', { ...detail, code: 'OTHER' }],
    ['an account without owner', { ...detail, account: { ...detail.account, user_id: '' } }],
    ['no target space', { ...detail, target_user: { id: ' ' } }],
    ['a detail list', [detail]],
  ])('does not count with %s', (_case, body) => {
    expect(accountAuthorizationOf(refusal(body))).toBeNull()
  })

  it('does not count when it is no server answer', () => {
    expect(accountAuthorizationOf(Object.assign(new Error('x'), { detail }))).toBeNull()
  })
})
