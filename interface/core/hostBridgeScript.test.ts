// @vitest-environment node
// The page-side bridge script (src/bridge/kovra-host.js) as each host injects it, run against a
// stand-in of the channel: WebView2's `chrome.webview` (numbered calls, JSON answers and events)
// and WebKit's message handler (a Promise per message). The hosts' own checks are C++ tests.
import { readFileSync } from 'node:fs'
import { fileURLToPath } from 'node:url'
import { runInNewContext } from 'node:vm'
import { describe, expect, it } from 'vitest'
import type { KovraHostBridge } from './host'

const source = readFileSync(fileURLToPath(new URL('../../src/bridge/kovra-host.js', import.meta.url)), 'utf8')
const key = 'KEY-0123456789'

interface Page {
  window: Record<string, unknown> & { kovraHost?: KovraHostBridge; top?: unknown }
  posted: string[]
  answer: (data: unknown) => void
}

// Runs the script as the host writes it (key and platform as JSON texts) in a page at `address`.
function webviewPage(address: string, topLevel = true): Page {
  const url = new URL(address)
  const posted: string[] = []
  const handlers: ((event: { data: unknown }) => void)[] = []
  const window: Page['window'] = {
    chrome: {
      webview: {
        postMessage: (text: string) => posted.push(text),
        addEventListener: (type: string, handler: (event: { data: unknown }) => void) => {
          if (type === 'message') handlers.push(handler)
        },
      },
    },
  }
  window.top = topLevel ? window : {}
  const script = source.replace('__KOVRA_PAGE_KEY__', JSON.stringify(key)).replace('__KOVRA_HOST_PLATFORM__', '"windows"')
  runInNewContext(script, { window, location: { protocol: url.protocol, host: url.host }, performance: { mark() {} }, console })
  return { window, posted, answer: (data) => handlers.forEach((handler) => handler({ data })) }
}

const flush = () => new Promise((resolve) => setTimeout(resolve, 0))

describe('the bridge script under WebView2', () => {
  it.each([
    ['kovra://localhost/', true, true],
    ['kovra://localhost/tasks?x=1', true, true],
    // WebView2 runs the script in every frame: a frame, even of the panel's origin, gets nothing
    ['kovra://localhost/', false, false],
    ['https://example.com/', true, false],
    ['kovra://localhost.evil/', true, false],
    ['kovra://localhost:8080/', true, false],
    ['http://localhost/', true, false],
  ])('%s (top document: %s) gets the bridge: %s', (address, topLevel, defined) => {
    const page = webviewPage(address, topLevel)
    expect(page.window.kovraHost !== undefined).toBe(defined)
    expect(page.posted).toEqual([])
  })

  it('numbers each call, sends the key before it and settles it by its reply', async () => {
    const page = webviewPage('kovra://localhost/')
    const host = page.window.kovraHost!
    expect(host.platform).toBe('windows')
    const folder = host.invoke('get_default_download_dir')
    const maximized = host.window.isMaximized()
    const refused = host.invoke('fifth_command', { a: 1 })
    expect(page.posted).toEqual([
      `1\n${key}{"op":"invoke","args":{},"command":"get_default_download_dir"}`,
      `2\n${key}{"op":"window:is-maximized","args":{}}`,
      `3\n${key}{"op":"invoke","args":{"a":1},"command":"fifth_command"}`,
    ])
    // answers in any order; an id nobody waits for, or one answered twice, changes nothing
    page.answer({ reply: 3, ok: false, error: '命令 fifth_command 不在权限集 kovra-panel 中，已拒绝' })
    page.answer({ reply: 99, ok: true, value: 'stray' })
    page.answer({ reply: 2, ok: true, value: true })
    page.answer({ reply: 1, ok: true, value: 'C:\\Users\\张三\\Downloads' })
    page.answer({ reply: 1, ok: true, value: 'again' })
    page.answer('not an object')
    page.answer(null)
    await expect(folder).resolves.toBe('C:\\Users\\张三\\Downloads')
    await expect(maximized).resolves.toBe(true)
    await expect(refused).rejects.toThrow(new Error('命令 fifth_command 不在权限集 kovra-panel 中，已拒绝'))
  })

  it('delivers host events to the listeners of their name', async () => {
    const page = webviewPage('kovra://localhost/')
    const host = page.window.kovraHost!
    const received: unknown[] = []
    const listening = host.event.listen('close-requested', (payload) => received.push(['close', payload]))
    host.event.listen('window-resized', (payload) => received.push(['resized', payload]))
    // an event the host sends right after `listen`, before its answer, is not missed
    page.answer({ event: 'close-requested', payload: null })
    page.answer({ reply: 1, ok: true, value: null })
    await expect(listening).resolves.toBe(1)
    page.answer({ event: 'window-resized', payload: { maximized: true } })
    page.answer({ event: 'export-progress', payload: { done: 1 } })
    await flush()
    expect(received).toEqual([
      ['close', null],
      ['resized', { maximized: true }],
    ])
  })

  it('keeps what it sends with out of the page’s reach', () => {
    const page = webviewPage('kovra://localhost/')
    const webview = (page.window.chrome as { webview: { postMessage: unknown } }).webview
    // a script of the page that replaces postMessage later neither sees the key nor stops the bridge
    const seen: string[] = []
    webview.postMessage = (text: string) => seen.push(text)
    void page.window.kovraHost!.window.show()
    expect(seen).toEqual([])
    expect(page.posted).toHaveLength(1)
    expect(Object.isFrozen(page.window.kovraHost)).toBe(true)
  })
})

describe('the bridge script under WebKit', () => {
  it('posts key and message on the handler and takes its Promise', async () => {
    const posted: string[] = []
    const window: Record<string, unknown> & { kovraHost?: KovraHostBridge } = {
      webkit: { messageHandlers: { kovra: { postMessage: (text: string) => (posted.push(text), Promise.resolve(['a'])) } } },
    }
    const script = source.replace('__KOVRA_PAGE_KEY__', JSON.stringify(key)).replace('__KOVRA_HOST_PLATFORM__', '"linux"')
    runInNewContext(script, { window, location: { protocol: 'kovra:', host: 'localhost' }, performance: { mark() {} }, console })
    await expect(window.kovraHost!.invoke('discover_kovra_servers')).resolves.toEqual(['a'])
    expect(posted).toEqual([`${key}{"op":"invoke","args":{},"command":"discover_kovra_servers"}`])
    expect(window.kovraHost!.platform).toBe('linux')
    expect(typeof window.__kovraHostDeliver).toBe('function')
  })
})
