// SKU card rules: card count and labels, and how the first card's price and code flow into the
// others until the operator takes a card over. Works on plain lists so the task editor can reuse it.
import { moveListItem } from './materialEntries'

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

export function cardCountOf(lists: SkuLists, pictureCount: number, premium: boolean): number {
  return Math.max(premium ? 2 : 1, lists.colors.length, lists.price.length, lists.merchant_code.length, pictureCount)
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
  return `${kept.slice(0, point)}.${kept.slice(point + 1).replace(/\./g, '').slice(0, 2)}`
}

const PASSING_KEYS = new Set(['Backspace', 'Delete', 'Tab', 'Enter', 'ArrowLeft', 'ArrowRight', 'Home', 'End'])

export function priceKeyAllowed(event: Pick<KeyboardEvent, 'key' | 'ctrlKey' | 'metaKey' | 'altKey'>, current: string): boolean {
  if (event.ctrlKey || event.metaKey || event.altKey) return true
  if (PASSING_KEYS.has(event.key) || /^\d$/.test(event.key)) return true
  return event.key === '.' && !current.includes('.')
}
