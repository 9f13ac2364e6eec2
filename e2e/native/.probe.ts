import { startDesktop } from '/work/main/e2e/native/desktop'
import { Driver } from '/work/main/e2e/native/webdriver'
const desktop = await startDesktop({ secretService: false })
const driver = await Driver.start(desktop.env)
try {
  const session = await driver.newSession('/work/main/build/kovra', ['--automation'])
  await new Promise((r) => setTimeout(r, Number(process.env.WAIT ?? 3000)))
  console.log(await session.url())
  console.log(JSON.stringify(await session.execute(process.env.PROBE ?? `return { ready: document.readyState, host: typeof window.kovraHost, app: document.getElementById('app')?.innerHTML.slice(0, 300), marks: performance.getEntries().map(e => e.entryType + ':' + e.name + ':' + Math.round(e.startTime)).filter(n => !n.startsWith('resource')) }`), null, 1))
  console.log(JSON.stringify(await session.run(`return window.kovraHost.window.isVisible()`)))
  await session.end().catch((e) => console.log(String(e)))
} finally {
  driver.stop(); desktop.stop()
}
