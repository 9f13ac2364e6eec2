// Start-up benchmark: five cold starts each of build/kovra and the bare WebKitGTK window
// (build/bench/bare_window showing the same built interface), alternating, under Xvfb.
//
//   time to first shown frame: exec -> the frame the user first sees. For kovra that is the
//     page's request to be shown (mark `kovra-window-show`, after the interface's first frames);
//     for the bare window, visible from the start, its first contentful paint.
//   PSS: the program and its WebKit child processes after 3 s idle, from /proc/<pid>/smaps_rollup.
//
// Both programs are started by WebKitWebDriver (with --automation) so the page's clock can be
// read the same way for both; the driver's own process is not counted.
//
//   npx tsx bench/startup/run.ts [runs]
import { execFileSync } from 'node:child_process'
import { existsSync, readFileSync, readdirSync } from 'node:fs'
import { fileURLToPath } from 'node:url'
import { startDesktop } from '../../e2e/native/desktop'
import { Driver } from '../../e2e/native/webdriver'

const root = fileURLToPath(new URL('../..', import.meta.url))
const runs = Number(process.argv[2] ?? 5)
const programs = {
  kovra: { binary: `${root}build/kovra`, args: ['--automation'], frame: 'kovra-window-show' },
  bare: { binary: `${root}build/bench/bare_window`, args: [`${root}build/interface`, '--automation'], frame: 'first-contentful-paint' },
} as const
type Name = keyof typeof programs

for (const p of Object.values(programs)) if (!existsSync(p.binary)) throw new Error(`${p.binary} is missing: make build`)

function children(pid: number): number[] {
  const out: number[] = []
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8')
      const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1])
      if (ppid === pid) out.push(Number(entry))
    } catch {
      // gone
    }
  }
  return out
}

function tree(pid: number): number[] {
  return [pid, ...children(pid).flatMap(tree)]
}

function pssKiB(pid: number): number {
  try {
    const match = /^Pss:\s+(\d+) kB/m.exec(readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8'))
    return match ? Number(match[1]) : 0
  } catch {
    return 0
  }
}

function commandName(pid: number): string {
  try {
    return readFileSync(`/proc/${pid}/comm`, 'utf8').trim()
  } catch {
    return ''
  }
}

async function once(name: Name): Promise<{ ms: number; pssMiB: number }> {
  const program = programs[name]
  const desktop = await startDesktop({ secretService: false })
  const driver = await Driver.start(desktop.env)
  try {
    const started = Date.now()
    const session = await driver.newSession(program.binary, [...program.args])
    const frameAt = await session.until<number>(
      'the first shown frame',
      `(() => { const e = performance.getEntriesByName(${JSON.stringify(program.frame)})[0]; return e ? performance.timeOrigin + e.startTime : 0 })()`,
      30000,
    )
    await new Promise((r) => setTimeout(r, 3000))
    const driverPid = driver.pid
    const app = children(driverPid).find((pid) => commandName(pid) !== 'WebKitWebDriver' && tree(pid).length > 1)
    if (!app) throw new Error('the program was not found under the driver')
    const pss = tree(app).reduce((sum, pid) => sum + pssKiB(pid), 0)
    await session.end().catch(() => {})
    return { ms: frameAt - started, pssMiB: pss / 1024 }
  } finally {
    driver.stop()
    desktop.stop()
  }
}

const median = (values: number[]) => {
  const sorted = [...values].sort((a, b) => a - b)
  const mid = sorted.length >> 1
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2
}

const results: Record<Name, { ms: number[]; pss: number[] }> = { kovra: { ms: [], pss: [] }, bare: { ms: [], pss: [] } }
for (let i = 0; i < runs; i++) {
  for (const name of ['kovra', 'bare'] as const) {
    const r = await once(name)
    results[name].ms.push(r.ms)
    results[name].pss.push(r.pssMiB)
    console.error(`run ${i + 1} ${name}: ${r.ms.toFixed(0)} ms, ${r.pssMiB.toFixed(1)} MiB PSS`)
  }
}

const k = { ms: median(results.kovra.ms), pss: median(results.kovra.pss) }
const b = { ms: median(results.bare.ms), pss: median(results.bare.pss) }
const cpu = execFileSync('nproc').toString().trim()
console.log(`\n${runs} cold starts each, alternating, Xvfb, ${cpu} cores (medians)\n`)
console.log('| | kovra | bare window | kovra / bare |')
console.log('|---|---:|---:|---:|')
console.log(`| exec to first shown frame (ms) | ${k.ms.toFixed(0)} | ${b.ms.toFixed(0)} | ${(k.ms / b.ms).toFixed(2)} |`)
console.log(`| PSS after 3 s idle (MiB) | ${k.pss.toFixed(1)} | ${b.pss.toFixed(1)} | ${(k.pss / b.pss).toFixed(2)} |`)
