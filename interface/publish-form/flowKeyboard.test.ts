import { describe, expect, it } from 'vitest'
import { nextField, pasteTargetsText } from './flowKeyboard'

describe('flow keyboard', () => {
  const fields = ['a', 'b', 'c'].map((id) => Object.assign(document.createElement('input'), { id }))
  it.each([
    ['a', false, 'b'],
    ['c', false, 'a'],
    ['a', true, 'c'],
    [null, false, 'a'],
    [null, true, 'c'],
  ])('from %s (backwards %s) Tab goes to %s', (from, backwards, to) => {
    const current = from ? fields.find((field) => field.id === from)! : document.body
    expect(nextField(fields, current, backwards)?.id).toBe(to)
  })

  it('answers nothing without fields', () => {
    expect(nextField([], null, false)).toBeNull()
  })

  it('a paste into a field or editable element belongs to it', () => {
    const editable = document.createElement('div')
    editable.setAttribute('contenteditable', 'true')
    const inner = document.createElement('span')
    editable.append(inner)
    expect(pasteTargetsText(document.createElement('textarea'))).toBe(true)
    expect(pasteTargetsText(inner)).toBe(true)
    expect(pasteTargetsText(document.body)).toBe(false)
    expect(pasteTargetsText(window)).toBe(false)
  })
})
