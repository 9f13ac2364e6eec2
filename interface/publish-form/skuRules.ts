// SKU card rules: card count and labels, and how the first card's price and code flow into the
// others until the operator takes a card over. Works on plain lists so the task editor can reuse it.
import { moveListItem } from '@/materials/materialEntries'

export interface SkuLists {
  colors: string[]
  price: string[]
  merchant_code: string[]
}

export interface SkuMarks {
  autoPrices: Set<number>
  autoCodes: Set<number>
  manualPrices: Set<number>
}

export function emptyMarks(): SkuMarks {
  return { autoPrices: new Set(), autoCodes: new Set(), manualPrices: new Set() }
}

export function forgetMarks(marks: SkuMarks): void {
  marks.autoPrices.clear()
  marks.autoCodes.clear()
  marks.manualPrices.clear()
}

/** Length of a list without its trailing entries that were copied in automatically. */
function heldLength(list: readonly string[], auto: ReadonlySet<number>): number {
  let length = list.length
  while (length > 0 && auto.has(length - 1)) length -= 1
  return length
}

/**
 * Cards are held by what the operator put on them. Prices and codes copied from the first card and
 * pictures copied from the materials fill a card but do not keep it: the premium card goes with
 * the premium rule unless the operator gave it something of its own.
 * `pictureCount` counts up to the last picture the operator chose.
 */
export function cardCountOf(lists: SkuLists, pictureCount: number, premium: boolean, marks: SkuMarks = emptyMarks()): number {
  return Math.max(
    premium ? 2 : 1,
    lists.colors.length,
    heldLength(lists.price, marks.autoPrices),
    heldLength(lists.merchant_code, marks.autoCodes),
    pictureCount,
  )
}

/** Cards past the count lose what was copied onto them; their marks go too. */
export function cutToCount(lists: SkuLists, marks: SkuMarks, count: number): void {
  if (lists.colors.length > count) lists.colors = lists.colors.slice(0, count)
  if (lists.price.length > count) lists.price = lists.price.slice(0, count)
  if (lists.merchant_code.length > count) lists.merchant_code = lists.merchant_code.slice(0, count)
  for (const set of [marks.autoPrices, marks.autoCodes, marks.manualPrices]) {
    for (const index of [...set]) if (index >= count) set.delete(index)
  }
}

/**
 * The server keeps the prices as one text of the non-blank ones in card order, so a blank price
 * before a priced card would hand the later prices to the cards before them. Answers the indexes
 * of such blank cards.
 */
export function unpricedBeforePriced(prices: readonly string[]): number[] {
  let last = -1
  prices.forEach((price, index) => {
    if (price.trim()) last = index
  })
  return prices.flatMap((price, index) => (index < last && !price.trim() ? [index] : []))
}

/** The refusal for blank prices before priced cards, naming the cards; empty when there is none. */
export function priceGapMessage(colors: readonly string[], prices: readonly string[]): string {
  const gaps = unpricedBeforePriced(prices)
  if (gaps.length === 0) return ''
  const names = gaps.map((index) => (colors[index] ?? '').trim() || `SKU ${index + 1}`)
  return `SKU 价格不能在中间留空：请填写 ${names.join('、')} 的价格，或把没有价格的 SKU 移到最后。`
}

export const PREMIUM_SUFFIX = '优质版'

export function cardLabel(colors: readonly string[], index: number, premium: boolean): string {
  const named = colors.map((name) => name.trim()).filter(Boolean)
  let label = (colors[index] ?? '').trim()
  if (!label && index === 1 && named.length === 1) label = (colors[0] ?? '').trim()
  if (!label) label = `SKU ${index + 1}`
  if (premium && index === 1 && named.length < 2 && !label.includes(PREMIUM_SUFFIX)) label = `${label} ${PREMIUM_SUFFIX}`
  return label
}

function padded(list: string[], length: number): string[] {
  return list.length >= length ? list : [...list, ...Array<string>(length - list.length).fill('')]
}

/** Copies the first card's price and code into blank cards not taken over. */
export function autoFill(lists: SkuLists, marks: SkuMarks, count: number): void {
  const P = (lists.price[0] ?? '').trim()
  const C = (lists.merchant_code[0] ?? '').trim()
  if (!P && !C) return
  let prices = lists.price
  let codes = lists.merchant_code
  for (let i = 1; i < count; i += 1) {
    if (P && !marks.manualPrices.has(i) && !(prices[i] ?? '').trim()) {
      prices = padded(prices === lists.price ? prices.slice() : prices, i + 1)
      prices[i] = P
      marks.autoPrices.add(i)
    }
    if (C && !(codes[i] ?? '').trim()) {
      codes = padded(codes === lists.merchant_code ? codes.slice() : codes, i + 1)
      codes[i] = C
      marks.autoCodes.add(i)
    }
  }
  lists.price = prices
  lists.merchant_code = codes
}

function firstDifference(a: readonly string[], b: readonly string[]): number {
  for (let i = 0; i < Math.max(a.length, b.length); i += 1) if ((a[i] ?? '') !== (b[i] ?? '')) return i
  return -1
}

function followFirst(current: string[], next: string[], auto: Set<number>, manual: Set<number> | null): string[] {
  const index = firstDifference(current, next)
  if (index < 0) return next
  if (index > 0) {
    auto.delete(index)
    manual?.add(index)
    return next
  }
  const value = (next[0] ?? '').trim()
  if (!value) return next
  const old = (current[0] ?? '').trim()
  const result = next.slice()
  for (let i = 1; i < result.length; i += 1) {
    if (manual?.has(i)) continue
    const own = (result[i] ?? '').trim()
    if (auto.has(i) || !own || own === old) {
      result[i] = value
      auto.add(i)
    }
  }
  return result
}

/** A new price list from the cards; the rest of the cards follow a change of the first. */
export function applyPriceChange(lists: SkuLists, marks: SkuMarks, next: string[]): void {
  lists.price = followFirst(lists.price, next, marks.autoPrices, marks.manualPrices)
}

export function applyCodeChange(lists: SkuLists, marks: SkuMarks, next: string[]): void {
  lists.merchant_code = followFirst(lists.merchant_code, next, marks.autoCodes, null)
}

/** Focus on a price field of a later card: the operator takes that price over. */
export function takeOverPrice(marks: SkuMarks, index: number): void {
  if (index <= 0) return
  marks.autoPrices.delete(index)
  marks.manualPrices.add(index)
}

/** Appends a card that starts with the first card's price and code; answers its index. */
export function addCard(lists: SkuLists, marks: SkuMarks, count: number): number {
  const P = (lists.price[0] ?? '').trim()
  const C = (lists.merchant_code[0] ?? '').trim()
  lists.colors = [...padded(lists.colors, count), '']
  lists.price = [...padded(lists.price, count), P]
  lists.merchant_code = [...padded(lists.merchant_code, count), C]
  marks.manualPrices.delete(count)
  if (P) marks.autoPrices.add(count)
  if (C) marks.autoCodes.add(count)
  return count
}

export function removeCardLists(lists: SkuLists, marks: SkuMarks, index: number): void {
  forgetMarks(marks)
  const without = (list: string[]) => (list.length > index ? list.filter((_, i) => i !== index) : list)
  lists.colors = without(lists.colors)
  lists.price = without(lists.price)
  lists.merchant_code = without(lists.merchant_code)
}

export function moveCardLists(lists: SkuLists, marks: SkuMarks, from: number, to: number, count: number): void {
  forgetMarks(marks)
  lists.colors = moveListItem(padded(lists.colors, count), from, to)
  lists.price = moveListItem(padded(lists.price, count), from, to)
  lists.merchant_code = moveListItem(padded(lists.merchant_code, count), from, to)
}

/** Where an index lands when a card moves from a to b. */
export function indexAfterMove(index: number, from: number, to: number): number {
  if (index === from) return to
  if (from < to && index > from && index <= to) return index - 1
  if (to < from && index >= to && index < from) return index + 1
  return index
}

/** Where an index lands when card `removed` goes; null for the removed card itself. */
export function indexAfterRemove(index: number, removed: number): number | null {
  if (index === removed) return null
  return index > removed ? index - 1 : index
}

/** Price typing: digits, the first point and at most two digits after it. So 1.2.345 becomes 1.23. */
export function cleanPriceInput(value: string): string {
  const kept = value.replace(/[^\d.]/g, '')
  const point = kept.indexOf('.')
  if (point < 0) return kept
  return `${kept.slice(0, point)}.${kept
    .slice(point + 1)
    .replace(/\./g, '')
    .slice(0, 2)}`
}

const PASSING_KEYS = new Set(['Backspace', 'Delete', 'Tab', 'Enter', 'ArrowLeft', 'ArrowRight', 'Home', 'End'])

export function priceKeyAllowed(event: Pick<KeyboardEvent, 'key' | 'ctrlKey' | 'metaKey' | 'altKey'>, current: string): boolean {
  if (event.ctrlKey || event.metaKey || event.altKey) return true
  if (PASSING_KEYS.has(event.key) || /^\d$/.test(event.key)) return true
  return event.key === '.' && !current.includes('.')
}

const EARLIER_KEYS = new Set(['ArrowLeft', 'ArrowUp'])
const LATER_KEYS = new Set(['ArrowRight', 'ArrowDown'])

/**
 * Where a key on a card's reorder handle sends the card: arrows one place either way, Home and
 * End to the ends. Null for keys that do not reorder; the same index at an end (the key is still
 * taken, so the row does not scroll instead).
 */
export function keyboardMoveTarget(key: string, index: number, count: number): number | null {
  if (EARLIER_KEYS.has(key)) return Math.max(0, index - 1)
  if (LATER_KEYS.has(key)) return Math.min(count - 1, index + 1)
  if (key === 'Home') return 0
  if (key === 'End') return count - 1
  return null
}
