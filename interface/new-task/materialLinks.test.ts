import { describe, expect, it } from 'vitest'
import { ignoredLinkLines, materialUrlText, recognizeLinks } from './materialLinks'

describe('material links', () => {
  it.each([
    [
      'full-width stop and parenthesis are not part of a link',
      '看这个https://v.example.com/a1。还有(https://v.example.com/b2)',
      ['https://v.example.com/a1', 'https://v.example.com/b2'],
    ],
    [
      'a link written twice is listed once, compared normalised',
      'HTTPS://V.Example.com/x https://v.example.com/x',
      ['https://v.example.com/x'],
    ],
    [
      'trailing punctuation and quotes are stripped',
      '“https://a.example.com/p?q=1”, https://b.example.com/;',
      ['https://a.example.com/p?q=1', 'https://b.example.com/'],
    ],
    ['no link', '只有文字', []],
    ['not an absolute link', 'http://', []],
    ['angle brackets end a link', '<https://c.example.com/v>', ['https://c.example.com/v']],
  ])('%s', (_, text, expected) => {
    expect(recognizeLinks(text)).toEqual(expected)
  })

  it('sends the trimmed text when nothing is recognised', () => {
    expect(materialUrlText('  口令 8a9b  ')).toBe('口令 8a9b')
    expect(materialUrlText('a https://x.example.com/1 b https://x.example.com/2')).toBe('https://x.example.com/1\nhttps://x.example.com/2')
  })
})

describe('ignored lines', () => {
  it.each([
    [
      'lines without a link, by number',
      '第一条 https://v.example.com/a\n看这个\n\n  https://v.example.com/b  \n备注',
      [
        { number: 2, text: '看这个' },
        { number: 5, text: '备注' },
      ],
    ],
    ['nothing when no line has a link: the text goes as it is', '看这个\n备注', []],
  ])('%s', (_, text, expected) => {
    expect(ignoredLinkLines(text)).toEqual(expected)
  })
})
