// Frames per second of the task board while scrolling 5,000 tasks, before and while the
// sim announces 50 task updates a second. Prints a table; see README.md for results.
import { chromium } from 'playwright-core'
import { startSim } from '../../sim/server'
import { taskQueueOf } from '../../sim/taskQueue'
import { workerOf } from '../../sim/workerState'
import { serveBuild } from '../../e2e/browser/staticServer'
import { seedBoardTasks } from './seedTasks'
import { MEASURE_IN_PAGE } from './measureInPage'

const BUILD_DIR = process.argv[2] ?? new URL('../../build/bench/task-board/interface', import.meta.url).pathname
const TASKS = 5000
const UPDATES_PER_SECOND = 50
const WARM_UP_MS = 3000
/** Shorter phases for a quick look: BENCH_SCALE=0.3 */
const SCALE = Number(process.env.BENCH_SCALE ?? 1)
const QUIET_MS = 10_000 * SCALE
const BUSY_MS = 20_000 * SCALE
const TOKEN = 'bench-operator-token'
const PLAIN_ROWS_PAGE = `<div data-task-scroller style="height:700px;overflow:auto">${Array.from(
  { length: 300 },
  (_, index) => `<div style="height:84px;margin:8px;border-radius:16px;background:#1c2230;color:#ddd">row ${index}</div>`,
).join('')}</div>`

interface FrameStats {
  frames: number
  seconds: number
  medianFps: number
  worstSecondFps: number
  longestFrameMs: number
  framesOver50: number
}

const sim = await startSim({ port: 0, host: '127.0.0.1', seed: 'empty', token: TOKEN, speed: 1 })
// Only the benchmark changes tasks: the worker stays paused.
workerOf(sim.state).pause()
const ids = seedBoardTasks(sim.state, TASKS)
const web = await serveBuild(BUILD_DIR)
const browser = await chromium.launch({
  executablePath: '/usr/bin/chromium',
  headless: true,
  args: ['--no-sandbox', '--disable-gpu', '--disable-background-networking', '--disable-component-update', '--no-first-run', '--disable-sync'],
})

try {
  const context = await browser.newContext({ viewport: { width: 1280, height: 820 }, locale: 'zh-CN' })
  const record = JSON.stringify({ baseUrl: sim.url, token: TOKEN, deviceToken: '', authMode: 'admin', user: null, device: null })
  await context.addInitScript((value) => localStorage.setItem('kovra-server-config', value), record)
  const page = await context.newPage()
  await page.goto(`${web.url}/tasks`)
  await page.locator('[data-task-scroller] [data-row-id]').first().waitFor({ timeout: 60_000 })
  await page.waitForTimeout(WARM_UP_MS)
  const rowsInDocument = await page.locator('[data-row-id]').count()

  const quiet = await scrollAndMeasure(page, QUIET_MS)

  // The same with the 3 s full reload paused, as it is while the window is hidden.
  await page.evaluate(setHiddenScript(true))
  const unpolled = await scrollAndMeasure(page, QUIET_MS)
  await page.evaluate(setHiddenScript(false))

  // The machine's own pace at this moment: the same scrolling over plain static rows.
  const plain = await context.newPage()
  await plain.setContent(PLAIN_ROWS_PAGE)
  const baseline = await scrollAndMeasure(plain, QUIET_MS)
  await plain.close()

  const queue = taskQueueOf(sim.state)
  let sent = 0
  const updater = setInterval(() => {
    const id = ids[Math.floor(Math.random() * ids.length)]
    const task = queue.get(id)
    if (!task) return
    queue.update(id, { title: task.title ? `${String(task.title).replace(/ #\d+$/, '')} #${sent}` : '', price: `${50 + (sent % 40)} 69` })
    sent += 1
  }, 1000 / UPDATES_PER_SECOND)
  const busy = await scrollAndMeasure(page, BUSY_MS)
  clearInterval(updater)

  console.log(`task board, ${TASKS} tasks, ${rowsInDocument} rows in the document, Chromium headless (--disable-gpu)`)
  console.log('')
  console.log('| phase | seconds | frames | median fps | worst second fps | longest frame ms | frames > 50 ms |')
  console.log('|---|---|---|---|---|---|---|')
  for (const [name, stats] of [['baseline: 300 static rows, no framework', baseline], ['scrolling', quiet], ['scrolling, 3 s reload paused', unpolled], [`scrolling + ${UPDATES_PER_SECOND} task.updated/s (${sent} sent)`, busy]] as const) {
    console.log(`| ${name} | ${stats.seconds} | ${stats.frames} | ${stats.medianFps} | ${stats.worstSecondFps} | ${stats.longestFrameMs.toFixed(1)} | ${stats.framesOver50} |`)
  }
} finally {
  await browser.close()
  await web.close()
  await sim.close()
}

/** Makes the page believe its window is hidden (or shown) and tells it so. */
function setHiddenScript(hidden: boolean): string {
  return `Object.defineProperty(document, 'hidden', { configurable: true, get: function () { return ${hidden} } });
    document.dispatchEvent(new Event('visibilitychange'))`
}

/** Scrolls the list up and down at a steady pace and records every frame's length. */
async function scrollAndMeasure(page: import('playwright-core').Page, durationMs: number): Promise<FrameStats> {
  // Sent as text: the bundler's helpers for named functions do not exist in the page.
  return page.evaluate(`(${MEASURE_IN_PAGE})(${durationMs})`) as Promise<FrameStats>
}
