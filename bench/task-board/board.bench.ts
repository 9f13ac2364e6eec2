// Frames per second of the task board while scrolling 5,000 tasks, in both engines of one run:
// headless Chromium and the real kovra window (WebKitGTK). Every phase runs in each engine in
// turn against the same sim, and each engine's board is set beside a page of plain rows drawn in
// the same document, so a loaded machine shows up in the baseline too. Prints a table; see README.md.
//
//   npx tsx bench/task-board/board.bench.ts <interface build for Chromium>
//   BENCH_SCALE=0.3 shortens every phase; BENCH_ENGINES=chromium or =window runs one engine.
//   To compare configurations: KOVRA_RENDERING=gpu|software overrides the window's own choice of
//   painting, and BENCH_STYLE=full|lite forces the interface's style in both engines.
import { startSim } from '../../sim/server'
import { taskQueueOf } from '../../sim/taskQueue'
import { workerOf } from '../../sim/workerState'
import { seedBoardTasks } from './seedTasks'
import {
  MEASURE_IN_PAGE,
  PLAIN_FIELD_IN_PAGE,
  PLAIN_ROWS_IN_PAGE,
  PLAIN_ROWS_IN_PLACE_IN_PAGE,
  SET_HIDDEN_IN_PAGE,
  TYPE_SEARCH_IN_PAGE,
  type FrameStats,
} from './measureInPage'
import { openChromium, openWindow, type Engine } from './engines'
import { commandName, cpuMs } from '../processTree'

const BUILD_DIR = process.argv[2] ?? new URL('../../build/bench/task-board/interface', import.meta.url).pathname
const TASKS = 5000
const UPDATES_PER_SECOND = 50
const WARM_UP_MS = 3000
const SCALE = Number(process.env.BENCH_SCALE ?? 1)
const QUIET_MS = 10_000 * SCALE
const BUSY_MS = 20_000 * SCALE
const TOKEN = 'bench-operator-token'
const ENGINES = (process.env.BENCH_ENGINES ?? 'chromium,window').split(',')
const STYLE = process.env.BENCH_STYLE
/** BENCH_PHASES=search (say) runs the baseline and that phase only. */
const ONLY = process.env.BENCH_PHASES?.split(',')

/** Keystrokes a second of the search phase: a fast typist's burst, under 50 input events a second. */
const KEYSTROKES_PER_SECOND = 40
// From thousands of matches to a few and back: a title prefix, an account, a merchant code, an id.
const SEARCHES = ['压测商品 12', 'pdd-outlet', 'kv4999-2', '#2500']

const PHASES = ['baseline', 'baselineInPlace', 'scrolling', 'paused', 'updates', 'rest', 'plainTyping', 'search'] as const
type Phase = (typeof PHASES)[number]
const PHASE_NAMES: Record<Phase, string> = {
  baseline: 'baseline: 300 plain rows in the same document',
  baselineInPlace: "baseline in place: 300 plain rows in the board's place, panel visible",
  scrolling: 'board scrolling',
  paused: 'board scrolling, 3 s reload paused',
  updates: `board scrolling + ${UPDATES_PER_SECOND} task.updated/s`,
  rest: 'board at rest, search field focused (no scrolling)',
  plainTyping: `typing into a plain field over the board, ${KEYSTROKES_PER_SECOND} keystrokes/s`,
  search: `typing searches, ${KEYSTROKES_PER_SECOND} keystrokes/s (no scrolling)`,
}

const sim = await startSim({ port: 0, host: '127.0.0.1', seed: 'empty', token: TOKEN, speed: 1 })
// Only the benchmark changes tasks: the worker stays paused.
workerOf(sim.state).pause()
const ids = seedBoardTasks(sim.state, TASKS)
const queue = taskQueueOf(sim.state)
let sent = 0

/** Changes a random task `UPDATES_PER_SECOND` times a second until stopped. */
function startUpdates(): () => void {
  const timer = setInterval(() => {
    const id = ids[Math.floor(Math.random() * ids.length)]
    const task = queue.get(id)
    if (!task) return
    queue.update(id, { title: task.title ? `${String(task.title).replace(/ #\d+$/, '')} #${sent}` : '', price: `${50 + (sent % 40)} 69` })
    sent += 1
  }, 1000 / UPDATES_PER_SECOND)
  return () => clearInterval(timer)
}

type PhaseStats = FrameStats & { cpuMsPerFrame: number }

/** Frames of one phase, and the CPU time the engine's processes spent per frame meanwhile. */
async function measure(engine: Engine, durationMs: number, script = `return (${MEASURE_IN_PAGE})(${durationMs})`): Promise<PhaseStats> {
  const processes = engine.processes()
  const before = processes.map((pid) => cpuMs([pid]))
  const frames = await engine.run<FrameStats>(script)
  const spent = processes.map((pid, index) => (cpuMs([pid]) - before[index]) / Math.max(1, frames.frames))
  // Where the time goes, on the side: CPU ms per frame by process.
  console.error(`${engine.name}: ${processes.map((pid, index) => `${commandName(pid)} ${spent[index].toFixed(0)}`).join(', ')}`)
  return { ...frames, cpuMsPerFrame: spent.reduce((sum, ms) => sum + ms, 0) }
}

async function runPhases(engine: Engine): Promise<Record<Phase, PhaseStats> & { rows: number }> {
  await new Promise((resolve) => setTimeout(resolve, WARM_UP_MS))
  const rows = await engine.run<number>(`return document.querySelectorAll('[data-row-id]').length`)
  // The machine's pace at this moment: plain rows over the hidden panel, with polling paused.
  await engine.run(`(${SET_HIDDEN_IN_PAGE})(true)`)
  await engine.run(`(${PLAIN_ROWS_IN_PAGE})(true)`)
  const baseline = await measure(engine, QUIET_MS)
  await engine.run(`(${PLAIN_ROWS_IN_PAGE})(false)`)
  // The same rows where the board's list is, the panel around them painted as with the board.
  await engine.run(`(${PLAIN_ROWS_IN_PLACE_IN_PAGE})(true)`)
  const baselineInPlace = await measure(engine, QUIET_MS)
  await engine.run(`(${PLAIN_ROWS_IN_PLACE_IN_PAGE})(false)`)
  await engine.run(`(${SET_HIDDEN_IN_PAGE})(false)`)
  await new Promise((resolve) => setTimeout(resolve, 1000))

  const skipped: PhaseStats = {
    frames: 0,
    seconds: 0,
    medianFps: 0,
    worstSecondFps: 0,
    longestFrameMs: 0,
    framesOver50: 0,
    cpuMsPerFrame: 0,
  }
  const wanted = (phase: Phase) => !ONLY || ONLY.includes(phase)
  if (!wanted('scrolling')) {
    return { rows, baseline, baselineInPlace, scrolling: skipped, paused: skipped, updates: skipped, ...(await searchPhases(engine)) }
  }
  const scrolling = await measure(engine, QUIET_MS)
  // The same with the 3 s full reload paused, as it is while the window is hidden.
  await engine.run(`(${SET_HIDDEN_IN_PAGE})(true)`)
  const paused = await measure(engine, QUIET_MS)
  await engine.run(`(${SET_HIDDEN_IN_PAGE})(false)`)

  const stop = startUpdates()
  const updates = await measure(engine, BUSY_MS).finally(stop)

  return { rows, baseline, baselineInPlace, scrolling, paused, updates, ...(await searchPhases(engine)) }
}

/** The board at rest, typing into a plain field (the engine's own cost), then typing searches. */
async function searchPhases(engine: Engine): Promise<Pick<Record<Phase, PhaseStats>, 'rest' | 'plainTyping' | 'search'>> {
  await engine.run(`document.querySelector('[data-task-scroller]').scrollTop = 0`)
  const typing = (perSecond: number, selector: string) =>
    measure(
      engine,
      QUIET_MS,
      `return (${TYPE_SEARCH_IN_PAGE})(${QUIET_MS}, ${perSecond}, ${JSON.stringify(SEARCHES)}, ${JSON.stringify(selector)})`,
    )
  const rest = await typing(0, '[data-task-search]')
  await engine.run(`(${PLAIN_FIELD_IN_PAGE})(true)`)
  const plainTyping = await typing(KEYSTROKES_PER_SECOND, '#kv-bench-plain-field')
  await engine.run(`(${PLAIN_FIELD_IN_PAGE})(false)`)
  const search = await typing(KEYSTROKES_PER_SECOND, '[data-task-search]')
  return { rest, plainTyping, search }
}

const results: { engine: string; rows: number; stats: Record<Phase, PhaseStats> }[] = []
try {
  for (const which of ENGINES) {
    const engine = which === 'window' ? await openWindow(sim, TOKEN) : await openChromium(sim, BUILD_DIR, TOKEN)
    try {
      if (STYLE) {
        await engine.run(`document.documentElement.classList.toggle('kv-lite', ${STYLE === 'lite'})`)
        engine.name += `, ${STYLE} style forced`
      }
      const { rows, ...stats } = await runPhases(engine)
      results.push({ engine: engine.name, rows, stats })
    } finally {
      await engine.close()
    }
  }
} finally {
  await sim.close()
}

const cell = (s: PhaseStats) =>
  `${s.medianFps} | ${s.worstSecondFps} | ${s.longestFrameMs.toFixed(0)} | ${s.framesOver50} of ${s.frames} | ${s.cpuMsPerFrame.toFixed(0)}`
const load = (await import('node:os')).loadavg()[0].toFixed(1)
console.log(
  `task board, ${TASKS} tasks, phases of ${QUIET_MS / 1000} s (${BUSY_MS / 1000} s with updates, ${sent} sent), load average ${load}`,
)
console.log('')
console.log(
  `| phase | ${results.map((r) => `${r.engine}: median fps | worst second fps | longest frame ms | frames > 50 ms | CPU ms per frame`).join(' | ')} |`,
)
console.log(`|---|${results.map(() => '---:|---:|---:|---:|---:').join('|')}|`)
for (const phase of PHASES) console.log(`| ${PHASE_NAMES[phase]} | ${results.map((r) => cell(r.stats[phase])).join(' | ')} |`)
console.log('')
console.log(
  '| engine | rows in the document | board median fps / baseline (worst phase) | board frames > 50 ms (worst phase) | board CPU ms per frame / baseline (worst phase) | the same / baseline in place |',
)
console.log('|---|---:|---:|---:|---:|---:|')
for (const r of results) {
  const board = PHASES.filter((phase) => !['baseline', 'baselineInPlace', 'rest', 'plainTyping', 'search'].includes(phase)).map(
    (phase) => r.stats[phase],
  )
  const ratio = Math.min(...board.map((s) => s.medianFps)) / Math.max(1, r.stats.baseline.medianFps)
  const share = Math.max(...board.map((s) => s.framesOver50 / Math.max(1, s.frames)))
  const worstCpu = Math.max(...board.map((s) => s.cpuMsPerFrame))
  const cpu = worstCpu / Math.max(1, r.stats.baseline.cpuMsPerFrame)
  const cpuInPlace = worstCpu / Math.max(1, r.stats.baselineInPlace.cpuMsPerFrame)
  console.log(
    `| ${r.engine} | ${r.rows} | ${ratio.toFixed(2)} | ${(share * 100).toFixed(1)} % | ${cpu.toFixed(2)} | ${cpuInPlace.toFixed(2)} |`,
  )
}
console.log('')
console.log(
  '| engine | typing searches: longest frame ms | frames > 50 ms | typing into a plain field: longest frame ms | frames > 50 ms | CPU ms per second, searches / plain field |',
)
console.log('|---|---:|---:|---:|---:|---:|')
for (const r of results) {
  const { search, plainTyping } = r.stats
  const share = (s: PhaseStats) => `${s.framesOver50} of ${s.frames}`
  // Per second, not per frame: a slower frame rate would make per-frame figures look worse.
  const perSecond = (s: PhaseStats) => s.cpuMsPerFrame * s.frames
  const ratio = perSecond(search) / Math.max(1, perSecond(plainTyping))
  console.log(
    `| ${r.engine} | ${search.longestFrameMs.toFixed(0)} | ${share(search)} | ${plainTyping.longestFrameMs.toFixed(0)} | ${share(plainTyping)} | ${ratio.toFixed(2)} |`,
  )
}
