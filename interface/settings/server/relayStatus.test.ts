import { describe, expect, it } from 'vitest'
import { isLocalAddress, publicAddress, relayDomain, relayStatus } from './relayStatus'
import { connectionErrorText } from './serverTexts'

const relayOn = { relay: { enabled: true, public_url: 'https://relay.example.com' } }

describe('relay status, first match wins', () => {
  it.each<[string, boolean, unknown, string, string]>([
    ['not connected, whatever the server says', false, relayOn, 'http://localhost:8000', '未连接'],
    ['relay switched on beats the local address', true, relayOn, 'http://localhost:8000', '中转服务可用'],
    ['local address', true, { relay: { enabled: false } }, 'http://LOCALHOST:8000', '本地直连'],
    ['IPv6 loopback', true, null, 'http://[::1]:8000', '本地直连'],
    ['any other address', true, null, 'https://kovra.example.com', '公网可访问'],
  ])('%s', (_, ready, info, address, label) => {
    expect(relayStatus(ready, info, address).label).toBe(label)
  })

  it('reads "已开启" for a relay without an address', () => {
    expect(relayStatus(true, { relay: { enabled: true, public_url: ' ' } }, 'http://x').detail).toBe('已开启')
  })
})

describe('addresses', () => {
  it.each([
    ['http://127.0.0.1:1', true],
    ['not a url', false],
    ['http://127.0.0.2', false],
  ])('%s local: %s', (address, local) => {
    expect(isLocalAddress(address)).toBe(local)
  })

  it.each<[string, string, string | null]>([
    ['', '', null],
    ['relay.example.com', '', 'relay.example.com'],
    ['https://relay.example.com/api', '', 'relay.example.com'],
    ['', 'http://kovra.example.com:8000/x', 'kovra.example.com'],
  ])('relay domain of %j / %j is %s', (typed, derived, domain) => {
    expect(relayDomain(typed, derived)).toBe(domain)
  })

  it('takes no public address from a local server', () => {
    expect(publicAddress(null, 'http://localhost:8000')).toBe('')
    expect(publicAddress(relayOn, 'http://localhost:8000')).toBe('https://relay.example.com')
    expect(publicAddress(null, 'https://kovra.example.com')).toBe('https://kovra.example.com')
  })
})

describe('connection errors in plain words', () => {
  it.each([
    ['', '无法连接到服务器'],
    ['KOVRA token missing or invalid', '访问令牌已失效或填写错误，请重新获取后再试'],
    ['auth header refused', '授权验证失败，请重新确认'],
    ['Failed to fetch', '网络连接超时，请检查您的网线或无线网'],
    ['服务端连接超时', '服务端连接超时'],
    ['Bad Gateway', '服务端地址或访问令牌填写有误，请检查后重试'],
  ])('%j', (message, text) => {
    expect(connectionErrorText(message)).toBe(text)
  })
})
