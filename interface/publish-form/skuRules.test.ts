import { describe, expect, it } from 'vitest'
import {
  addCard,
  applyCodeChange,
  applyPriceChange,
  autoFill,
  cardCountOf,
  cardLabel,
  cleanPriceInput,
  cutToCount,
  emptyMarks,
  indexAfterMove,
  indexAfterRemove,
  keyboardMoveTarget,
  priceGapMessage,
  priceKeyAllowed,
  removeCardLists,
  takeOverPrice,
  type SkuLists,
} from './skuRules'

function lists(count: number): SkuLists {
  return { colors: Array(count).fill(''), price: Array(count).fill(''), merchant_code: Array(count).fill('') }
}

function withFirst(list: string[], value: string): string[] {
  return [value, ...list.slice(1)]
}

describe('SKU cards', () => {
  it.each([
    [{ colors: [], price: [], merchant_code: [] }, 0, false, 1],
    [{ colors: [], price: [], merchant_code: [] }, 0, true, 2],
    [{ colors: ['a', 'b', 'c'], price: ['1'], merchant_code: [] }, 0, false, 3],
    [{ colors: [], price: [], merchant_code: [] }, 4, false, 4],
  ])('card count of %j with %d pictures, premium %s', (l, pictures, premium, count) => {
    expect(cardCountOf(l, pictures, premium)).toBe(count)
  })

  // The premium card is filled by copies (the first price and code, a material picture); when the
  // premium rule goes, only what the operator put on the card keeps it.
  it.each([
    ['premium, filled by copies', [], ['99', '99'], ['A', 'A'], [1], [1], [], true, 2],
    ['premium gone, only copies on it', [], ['99', '99'], ['A', 'A'], [1], [1], [], false, 1],
    ['premium gone, its name typed', ['', '金'], ['99', '99'], ['A', 'A'], [1], [1], [], false, 2],
    ['premium gone, its price taken over', [], ['99', '99'], [], [], [], [1], false, 2],
    ['premium gone, its own code', [], ['99', '99'], ['A', 'B'], [1], [], [], false, 2],
    ['a copied price inside the list holds nothing beyond', [], ['99', '99', '5'], [], [1], [], [2], false, 3],
  ])('card count: %s', (_, colors, price, codes, autoPrices, autoCodes, manualPrices, premium, count) => {
    const marks = { autoPrices: new Set(autoPrices), autoCodes: new Set(autoCodes), manualPrices: new Set(manualPrices) }
    expect(cardCountOf({ colors, price, merchant_code: codes }, 0, premium, marks)).toBe(count)
  })

  it('cutting to the count drops the copies beyond it and their marks', () => {
    const l = { colors: [''], price: ['99', '99'], merchant_code: ['A', 'A'] }
    const marks = { autoPrices: new Set([1]), autoCodes: new Set([1]), manualPrices: new Set<number>() }
    cutToCount(l, marks, 1)
    expect(l).toEqual({ colors: [''], price: ['99'], merchant_code: ['A'] })
    expect([marks.autoPrices.size, marks.autoCodes.size]).toEqual([0, 0])
  })

  it.each([
    ['every card priced', ['红', '蓝'], ['79', '85'], ''],
    ['blanks only at the end', ['红', '蓝', '绿'], ['79', '', ''], ''],
    ['no price at all', ['红', '蓝'], ['', ''], ''],
    ['a blank first card', ['蓝', '红', ''], ['', '79', '85'], 'SKU 价格不能在中间留空：请填写 蓝 的价格，或把没有价格的 SKU 移到最后。'],
    [
      'blanks between, unnamed',
      ['红'],
      ['79', ' ', '', '85'],
      'SKU 价格不能在中间留空：请填写 SKU 2、SKU 3 的价格，或把没有价格的 SKU 移到最后。',
    ],
  ])('price gaps: %s', (_, colors, prices, message) => {
    expect(priceGapMessage(colors, prices)).toBe(message)
  })

  it.each([
    ['ArrowLeft', 1, 0],
    ['ArrowUp', 1, 0],
    ['ArrowRight', 1, 2],
    ['ArrowDown', 1, 2],
    ['ArrowLeft', 0, 0],
    ['ArrowRight', 3, 3],
    ['Home', 2, 0],
    ['End', 0, 3],
    ['Enter', 1, null],
    ['a', 1, null],
  ])('key %s on card %d of 4 sends it to %j', (key, index, target) => {
    expect(keyboardMoveTarget(key, index, 4)).toBe(target)
  })

  it.each([
    [['白色'], 0, true, '白色'],
    [['白色'], 1, true, '白色 优质版'],
    [['白色', '黑色'], 1, true, '黑色'],
    [[], 1, true, 'SKU 2 优质版'],
    [['白色 优质版'], 1, true, '白色 优质版'],
    [['白色'], 1, false, '白色'],
    [[], 2, false, 'SKU 3'],
  ])('label of %j card %d, premium %s', (colors, index, premium, label) => {
    expect(cardLabel(colors, index, premium)).toBe(label)
  })

  it('the first price fills blank cards and follows changes, except on cards taken over', () => {
    const l = lists(3)
    const marks = emptyMarks()
    takeOverPrice(marks, 2)
    applyPriceChange(l, marks, withFirst(l.price, '99'))
    expect(l.price).toEqual(['99', '99', ''])
    applyPriceChange(l, marks, withFirst(l.price, '109'))
    expect(l.price).toEqual(['109', '109', ''])
    // A later card typed by hand leaves the auto-fill.
    applyPriceChange(l, marks, ['109', '120', ''])
    applyPriceChange(l, marks, withFirst(l.price, '130'))
    expect(l.price).toEqual(['130', '120', ''])
    // An empty first price changes nothing else.
    applyPriceChange(l, marks, withFirst(l.price, ''))
    expect(l.price).toEqual(['', '120', ''])
  })

  it('after a removal all marks are forgotten: only blank cards and copies of the old price follow', () => {
    const l = lists(4)
    const marks = emptyMarks()
    applyPriceChange(l, marks, withFirst(l.price, '99'))
    l.price = ['99', '99', '50', '99']
    takeOverPrice(marks, 3)
    removeCardLists(l, marks, 3)
    l.price = ['99', '', '50']
    applyPriceChange(l, marks, withFirst(l.price, '10'))
    expect(l.price).toEqual(['10', '10', '50'])
  })

  it('merchant codes follow the first card the same way, without a manual set', () => {
    const l = lists(3)
    const marks = emptyMarks()
    applyCodeChange(l, marks, withFirst(l.merchant_code, 'A'))
    expect(l.merchant_code).toEqual(['A', 'A', 'A'])
    applyCodeChange(l, marks, ['A', 'B', 'A'])
    applyCodeChange(l, marks, withFirst(l.merchant_code, 'C'))
    expect(l.merchant_code).toEqual(['C', 'B', 'C'])
  })

  it('auto-fill reaches new cards after a count change', () => {
    const l: SkuLists = { colors: [], price: ['20'], merchant_code: ['K'] }
    const marks = emptyMarks()
    autoFill(l, marks, 3)
    expect(l).toEqual({ colors: [], price: ['20', '20', '20'], merchant_code: ['K', 'K', 'K'] })
  })

  it('a new card starts with the first card price and code', () => {
    const l: SkuLists = { colors: ['a'], price: ['20'], merchant_code: [] }
    const marks = emptyMarks()
    expect(addCard(l, marks, 2)).toBe(2)
    expect(l).toEqual({ colors: ['a', '', ''], price: ['20', '', '20'], merchant_code: ['', '', ''] })
    expect(marks.autoPrices.has(2)).toBe(true)
  })

  it.each([
    [0, 0, 2, 2],
    [1, 0, 2, 0],
    [2, 0, 2, 1],
    [3, 0, 2, 3],
    [0, 2, 0, 1],
    [1, 2, 0, 2],
    [2, 2, 0, 0],
  ])('index %d after moving %d to %d is %d', (index, from, to, expected) => {
    expect(indexAfterMove(index, from, to)).toBe(expected)
  })

  it.each([
    [0, 1, 0],
    [1, 1, null],
    [2, 1, 1],
  ])('index %d after removing %d is %j', (index, removed, expected) => {
    expect(indexAfterRemove(index, removed)).toBe(expected)
  })

  it.each([
    ['12.345', '12.34'],
    ['1.2.345', '1.23'],
    ['¥8元', '8'],
    ['.5', '.5'],
  ])('price typing %j gives %j', (typed, cleaned) => {
    expect(cleanPriceInput(typed)).toBe(cleaned)
  })

  it.each([
    ['.', '12', true],
    ['.', '12.3', false],
    ['a', '', false],
    ['7', '', true],
    ['Backspace', '1', true],
  ])('key %j on %j passes: %s', (key, current, allowed) => {
    expect(priceKeyAllowed({ key, ctrlKey: false, metaKey: false, altKey: false }, current)).toBe(allowed)
  })
})
