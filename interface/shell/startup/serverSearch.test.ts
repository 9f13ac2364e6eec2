import { describe, expect, it } from 'vitest'
import { FOUND_SERVER_LIMIT, foundAddresses, shownServerText } from './serverSearch'

describe('the host search answer', () => {
  it.each([
    ['not a list', { base_url: 'http://127.0.0.1:38110' }, []],
    [
      'server records in order, each once',
      [
        { base_url: 'http://127.0.0.1:38115', host: '127.0.0.1', port: 38115 },
        { base_url: 'http://192.168.1.20:38110' },
        { base_url: 'http://127.0.0.1:38115' },
      ],
      ['http://127.0.0.1:38115', 'http://192.168.1.20:38110'],
    ],
    [
      'anything but a plain http address of an IPv4 host is left out',
      [
        { base_url: 'javascript:alert(1)' },
        { base_url: 'http://evil.example:38110' },
        { base_url: 'http://1.2.3.999:38110' },
        { base_url: 'http://127.0.0.1:99999' },
        { base_url: 7 },
        null,
        'http://127.0.0.1:38110',
      ],
      [],
    ],
  ])('%s', (_, answer, expected) => {
    expect(foundAddresses(answer)).toEqual(expected)
  })

  it('keeps at most a screenful', () => {
    const many = Array.from({ length: 300 }, (_, index) => ({
      base_url: `http://10.0.${Math.floor(index / 200)}.${(index % 200) + 1}:38110`,
    }))
    expect(foundAddresses(many)).toHaveLength(FOUND_SERVER_LIMIT)
  })

  it.each([
    ['kovra-server', 'kovra-server'],
    ['名字\n第二行\u001b[31m', '名字 第二行 [31m'],
    [42, ''],
    ['x'.repeat(50), `${'x'.repeat(40)}…`],
  ])('shows %j as %j', (value, shown) => {
    expect(shownServerText(value)).toBe(shown)
  })
})
