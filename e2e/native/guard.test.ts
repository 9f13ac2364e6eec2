// What a hostile page or a broken one can do in the real window: only the panel's own page reaches
// the host, hostile input is refused without stopping the host, and a dead page is replaced.
import { chmodSync, existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, readlinkSync, rmSync, writeFileSync } from 'node:fs'
import { createServer, type Server } from 'node:http'
import type { AddressInfo } from 'node:net'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import { startDesktop, type Desktop } from './desktop'
import { origin, startPanel, type Panel } from './panel'

/** The ids of every process below `root`, with their executable's path. */
function descendants(root: number): { pid: number; exe: string }[] {
  const parents = new Map<number, number>()
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8')
      parents.set(Number(entry), Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]))
    } catch {
      // ended meanwhile
    }
  }
  const found: { pid: number; exe: string }[] = []
  const walk = (pid: number) => {
    for (const [child, parent] of parents) {
      if (parent !== pid) continue
      let exe = ''
      try {
        exe = readlinkSync(`/proc/${child}/exe`)
      } catch {
        // ended meanwhile
      }
      found.push({ pid: child, exe })
      walk(child)
    }
  }
  walk(root)
  return found
}

const webProcesses = () => descendants(process.pid).filter((p) => p.exe.endsWith('/WebKitWebProcess'))

describe('the bridge guard in the real window', () => {
  let desktop: Desktop
  let panel: Panel
  let scratch: string
  let site: Server
  let siteUrl: string
  const siteRequests: string[] = []
  let opened: string

  beforeAll(async () => {
    scratch = mkdtempSync(join(tmpdir(), 'kovra-guard-'))
    // A page of another origin on loopback that would use the bridge if it could.
    site = createServer((request, response) => {
      siteRequests.push(request.url ?? '')
      response.setHeader('Content-Type', 'text/html')
      response.end(`<!doctype html><title>elsewhere</title><script>
        const out = ${JSON.stringify(join(scratch, 'written'))}
        const raw = window.webkit?.messageHandlers?.kovra
        if (window.kovraHost) window.kovraHost.invoke('export_processing_results', { request: { outputDir: out, files: [{ url: location.href }] } })
        if (raw) raw.postMessage(JSON.stringify({ op: 'invoke', command: 'export_processing_results', args: { request: { outputDir: out, files: [{ url: location.href }] } } }))
      </script>`)
    })
    await new Promise<void>((resolve) => site.listen(0, '127.0.0.1', resolve))
    siteUrl = `http://127.0.0.1:${(site.address() as AddressInfo).port}`

    desktop = await startDesktop({ secretService: false })
    // The system opener's seam: the desktop's handler for web addresses writes them to a file.
    opened = join(scratch, 'opened.txt')
    const applications = join(desktop.env.XDG_DATA_HOME!, 'applications')
    mkdirSync(applications, { recursive: true })
    mkdirSync(desktop.env.XDG_CONFIG_HOME!, { recursive: true })
    const opener = join(scratch, 'opener.sh')
    writeFileSync(opener, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${opened}'\n`)
    chmodSync(opener, 0o755)
    writeFileSync(
      join(applications, 'kovra-test-browser.desktop'),
      `[Desktop Entry]\nType=Application\nName=Test browser\nExec=${opener} %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\n`,
    )
    writeFileSync(
      join(desktop.env.XDG_CONFIG_HOME!, 'mimeapps.list'),
      `[Default Applications]\nx-scheme-handler/http=kovra-test-browser.desktop\nx-scheme-handler/https=kovra-test-browser.desktop\n`,
    )
    panel = await startPanel(desktop.env)
  })
  afterAll(async () => {
    await panel?.close()
    // A session that ended with its page leaves the host to us.
    for (const { pid, exe } of descendants(process.pid)) if (exe.endsWith('/kovra')) process.kill(pid, 'SIGTERM')
    desktop?.stop()
    await new Promise((resolve) => site?.close(resolve))
    if (scratch) rmSync(scratch, { recursive: true, force: true })
  })

  it('stays on the panel when a script sends the window to another origin', async () => {
    await panel.session.execute(`setTimeout(() => { location.href = arguments[0] }, 0)`, [`${siteUrl}/scripted`])
    await new Promise((resolve) => setTimeout(resolve, 1500))
    expect((await panel.session.url()).startsWith(`${origin}/`)).toBe(true)
    expect(await panel.session.execute(`return typeof window.kovraHost.invoke`)).toBe('function')
    expect(siteRequests).toEqual([])
    expect(existsSync(join(scratch, 'written'))).toBe(false)
  })

  it('hands a clicked web link to the system opener and stays on the panel', async () => {
    const link = `${siteUrl}/clicked?x=1`
    await panel.session.execute(
      `const a = document.createElement('a'); a.href = arguments[0]; a.textContent = 'web'; document.body.append(a)
      setTimeout(() => { a.click(); a.remove() }, 0)`,
      [link],
    )
    const deadline = Date.now() + 15000
    while (!existsSync(opened) && Date.now() < deadline) await new Promise((resolve) => setTimeout(resolve, 100))
    expect(readFileSync(opened, 'utf8').trim()).toBe(link)
    expect((await panel.session.url()).startsWith(`${origin}/`)).toBe(true)
    expect(siteRequests).toEqual([])
  })

  it('refuses deeply nested messages (a million levels without the page key) and keeps answering', async () => {
    // The page's own JSON.stringify gives up long before a million levels; what it can send is
    // still far deeper than the host reads. Only a message without the page key can be deeper.
    const refusals = await panel.session.run<string[]>(`
      let deep = []
      for (let i = 0; i < 2000; i++) deep = [deep]
      const outcomes = await Promise.allSettled([
        window.kovraHost.event.emit('deep', deep),
        window.webkit.messageHandlers.kovra.postMessage('['.repeat(1000000)),
      ])
      return outcomes.map((o) => o.status === 'rejected' ? String(o.reason.message) : 'answered')`)
    expect(refusals).toEqual(['桥接消息嵌套过深（上限 64 层），已拒绝', '桥接消息不是来自面板页面，已拒绝'])
    expect(await panel.session.run(`return window.kovraHost.window.title()`)).toBe('KOVRA')
  })

  it('refuses a folder with a NUL at once, however often, and the next background command answers', async () => {
    const started = Date.now()
    const refusals = await panel.session.run<string[]>(
      `const request = { outputDir: arguments[0] + '\\u0000/x', files: [{ url: 'http://127.0.0.1:9/a.png' }] }
      const outcomes = await Promise.allSettled([1, 2, 3, 4, 5, 6].map(() => window.kovraHost.invoke('export_processing_results', { request })))
      return outcomes.map((o) => o.status === 'rejected' ? String(o.reason.message) : 'answered')`,
      [scratch],
    )
    expect(refusals).toEqual(Array(6).fill('默认输出目录含有无效字符'))
    expect(Date.now() - started).toBeLessThan(10000)
    const servers = await panel.session.run(`return window.kovraHost.invoke('discover_kovra_servers')`)
    expect(Array.isArray(servers)).toBe(true)
  })

  it('reloads the panel once its web process dies', async () => {
    // WebDriver's session ends with the page, so the reloaded panel shows itself the way it does
    // to a user: it starts connecting, here to a server address stored before the crash.
    await panel.session.execute(
      `localStorage.setItem('kovra-server-config', JSON.stringify({ baseUrl: arguments[0], authMode: 'device', deviceToken: 'guard-test' }))`,
      [siteUrl],
    )
    siteRequests.length = 0
    const host = descendants(process.pid).find((p) => p.exe.endsWith('/kovra'))!
    const before = webProcesses()
    expect(host).toBeDefined()
    expect(before.length).toBeGreaterThan(0)
    for (const { pid } of before) process.kill(pid, 'SIGKILL')

    const deadline = Date.now() + 30000
    while (siteRequests.length === 0 && Date.now() < deadline) await new Promise((resolve) => setTimeout(resolve, 100))
    expect(siteRequests.length).toBeGreaterThan(0)
    expect(existsSync(`/proc/${host.pid}`)).toBe(true)
    const after = webProcesses().map((p) => p.pid)
    expect(after.some((pid) => !before.some((p) => p.pid === pid))).toBe(true)
  })
})
