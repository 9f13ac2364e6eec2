// Desktop notifications in the real window: the panel's own page may show them without asking,
// and they reach the desktop's notification service; a page of any other origin is refused.
import { spawn, execFile, type ChildProcess } from 'node:child_process'
import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import { startDesktop, type Desktop } from './desktop'
import { startPanel, type Panel } from './panel'

const SHOWN = `new Promise((resolve) => {
  const n = new Notification(arguments[0], { body: arguments[1], tag: 'kovra-native-test' })
  n.onshow = () => resolve('show')
  n.onerror = () => resolve('error')
  n.onclick = () => { window.__clicked = (window.__clicked ?? 0) + 1 }
  setTimeout(() => resolve('nothing'), 5000)
})`

describe('desktop notifications in the real window', () => {
  let desktop: Desktop
  let panel: Panel
  let monitor: ChildProcess
  // Everything said on the session bus, as dbus-monitor prints it.
  let bus = ''

  beforeAll(async () => {
    desktop = await startDesktop({ secretService: false, notificationService: true })
    monitor = spawn('dbus-monitor', ['--session'], { env: desktop.env, stdio: ['ignore', 'pipe', 'ignore'] })
    monitor.stdout!.on('data', (chunk: Buffer) => (bus += chunk.toString()))
    panel = await startPanel(desktop.env)
  })
  afterAll(async () => {
    await panel?.close()
    monitor?.kill('SIGTERM')
    desktop?.stop()
  })

  /** The titles of the Notify calls seen on the bus (the string right after `member=Notify` ... app name, id, icon). */
  function notifiedTitles(): string[] {
    const titles: string[] = []
    const calls = bus.split(/\n(?=method call|signal|method return|error)/).filter((m) => /member=Notify\b/.test(m))
    for (const call of calls) {
      const strings = [...call.matchAll(/^\s+string "(.*)"$/gm)].map((m) => m[1])
      // Notify(app_name, replaces_id, app_icon, summary, body, ...): the third string is the summary.
      if (strings.length >= 3) titles.push(strings[2])
    }
    return titles
  }

  it('grants the panel up front; its notification reaches the desktop service, shows, and answers a click', async () => {
    const session = panel.session
    expect(await session.execute(`return [location.origin, Notification.permission]`)).toEqual(['kovra://localhost', 'granted'])
    expect(await session.run(`return await ${SHOWN}`, ['面板通知', '来自面板'])).toBe('show')
    // The service may answer before dbus-monitor's output has reached us.
    await expect.poll(notifiedTitles, { timeout: 5000 }).toContain('面板通知')

    // The desktop's default action is what a click on the bubble sends.
    await new Promise<void>((resolve, reject) =>
      execFile('dunstctl', ['action', '0'], { env: desktop.env }, (error) => (error ? reject(error) : resolve())),
    )
    await session.until('the click to reach the page', `window.__clicked === 1`, 10000)
  })

  it('refuses a page of another origin inside the window, and the panel keeps its grant', async () => {
    const session = panel.session
    // A sandboxed frame has an opaque origin of its own; scripts reach it through the driver.
    await session.execute(`const frame = document.createElement('iframe')
      frame.setAttribute('sandbox', 'allow-scripts'); frame.srcdoc = '<p>elsewhere</p>'; frame.id = 'foreign-frame'
      document.body.append(frame)`)
    await session.until('the frame', `document.getElementById('foreign-frame')?.contentDocument === null`)
    await session.switchToFrame(await session.findElement('#foreign-frame'))
    try {
      expect(await session.execute(`return self.origin`)).toBe('null')
      expect(await session.execute(`return Notification.permission`)).not.toBe('granted')
      expect(await session.run(`return await Notification.requestPermission()`)).toBe('denied')
      expect(await session.run(`return await ${SHOWN}`, ['外来通知', '来自其他来源'])).toBe('error')
    } finally {
      await session.switchToFrame(null)
    }
    // A request the panel itself makes is refused too, without taking back what was granted.
    expect(await session.run(`return await Notification.requestPermission()`)).toBe('denied')
    expect(await session.execute(`return Notification.permission`)).toBe('granted')
    expect(await session.run(`return await ${SHOWN}`, ['面板再次通知', '仍然允许'])).toBe('show')
    await expect.poll(notifiedTitles, { timeout: 5000 }).toContain('面板再次通知')
    expect(notifiedTitles()).not.toContain('外来通知')
  })
})
