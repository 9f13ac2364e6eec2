import { describe, expect, it } from 'vitest'
import { normalizeShippingTime, normalizeSizes, sizeButtons, toggleSize, typedPresaleDays } from './sizeRules'

describe('size rules', () => {
  it.each([
    [
      ['XL', 'S', '5XL'],
      ['S', 'XL', '5XL'],
    ],
    [['M', '均码', 'L'], ['均码']],
    [
      ['L', 'L', '110', 'XS', '110'],
      ['XS', 'L', '110'],
    ],
    [[], []],
  ])('normalises %j to %j', (input, expected) => {
    expect(normalizeSizes(input)).toEqual(expected)
  })

  it.each([
    [['S', 'M'], '均码', ['均码']],
    [['均码'], '均码', []],
    [['均码'], 'L', ['L']],
    [['S', 'L'], 'M', ['S', 'M', 'L']],
    [['S', 'M', 'L'], 'M', ['S', 'L']],
  ])('toggling in %j the size %s gives %j', (chosen, size, expected) => {
    expect(toggleSize(chosen, size)).toEqual(expected)
  })

  it('shows other chosen sizes after the standard ones, never 均码', () => {
    expect(sizeButtons(['130', 'S', '均码'])).toEqual(['XS', 'S', 'M', 'L', 'XL', '2XL', '3XL', '4XL'])
    expect(sizeButtons(['130', 'S'])).toEqual(['XS', 'S', 'M', 'L', 'XL', '2XL', '3XL', '4XL', '130'])
  })
})

describe('shipping time', () => {
  it.each([
    ['', ''],
    ['24', '24'],
    ['48', '48'],
    ['1', '3'],
    ['2', '3'],
    ['7天', '7'],
    ['99', '15'],
    [null, ''],
    [12, '12'],
  ])('normalises %j to %j', (input, expected) => {
    expect(normalizeShippingTime(input)).toBe(expected)
  })

  it.each([
    ['2', '2'],
    ['99', '15'],
    ['', ''],
    ['1a', '1'],
  ])('typing %j into the pre-sale field gives %j', (input, expected) => {
    expect(typedPresaleDays(input)).toBe(expected)
  })
})
