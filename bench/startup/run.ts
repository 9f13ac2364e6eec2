// Start-up benchmark: five cold starts each of build/kovra and the bare WebKitGTK window
// (build/bench/bare_window showing the same built interface), alternating, under Xvfb.
//
//   time to first shown frame: exec -> the frame the user first sees. For kovra that is the
//     page's request to be shown (mark `kovra-window-show`, after the interface's first frames);
//     for the bare window, visible from the start, its first contentful paint.
//   CPU time: of the program and its WebKit child processes when that frame is seen; on a loaded
//     machine it tells the two programs' work apart where the wall clock cannot.
//   PSS: the program and its WebKit child processes after 3 s idle, from /proc/<pid>/smaps_rollup.
//
// Both programs are started by WebKitWebDriver (with --automation) so the page's clock can be
// read the same way for both; the driver's own process is not counted.
//
//   npx tsx bench/startup/run.ts [runs]
import { execFileSync } from 'node:child_process'
import { existsSync } from 'node:fs'
import { fileURLToPath } from 'node:url'
import { startDesktop } from '../../e2e/native/desktop'
import { Driver } from '../../e2e/native/webdriver'
import { children, commandName, cpuMs, pssKiB, tree } from '../processTree'

const root = fileURLToPath(new URL('../..', import.meta.url))
const runs = Number(process.argv[2] ?? 5)
const programs = {
  kovra: { binary: `${root}build/kovra`, args: ['--automation'], frame: 'kovra-window-show' },
  bare: { binary: `${root}build/bench/bare_window`, args: [`${root}build/interface`, '--automation'], frame: 'first-contentful-paint' },
  // The bare window painting as kovra paints where there is no GPU (without layers).
  bareSoftware: {
    binary: `${root}build/bench/bare_window`,
    args: [`${root}build/interface`, '--automation', '--software'],
    frame: 'first-contentful-paint',
  },
} as const
type Name = keyof typeof programs

for (const p of Object.values(programs)) if (!existsSync(p.binary)) throw new Error(`${p.binary} is missing: make build`)

async function once(name: Name): Promise<{ ms: number; cpuMs: number; pssMiB: number }> {
  const program = programs[name]
  const desktop = await startDesktop({ secretService: false })
  const driver = await Driver.start(desktop.env)
  try {
    const started = Date.now()
    const session = await driver.newSession(program.binary, [...program.args])
    const frameAt = await session.until<number>(
      'the first shown frame',
      `(() => { const e = performance.getEntriesByName(${JSON.stringify(program.frame)})[0]; return e ? performance.timeOrigin + e.startTime : 0 })()`,
      60000,
    )
    const app = children(driver.pid).find((pid) => commandName(pid) !== 'WebKitWebDriver' && tree(pid).length > 1)
    if (!app) throw new Error('the program was not found under the driver')
    // CPU time holds up on a loaded machine, where the wall clock does not.
    const cpu = cpuMs(tree(app))
    await new Promise((r) => setTimeout(r, 3000))
    const pss = tree(app).reduce((sum, pid) => sum + pssKiB(pid), 0)
    await session.end().catch(() => {})
    return { ms: frameAt - started, cpuMs: cpu, pssMiB: pss / 1024 }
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

const names = Object.keys(programs) as Name[]
const results = Object.fromEntries(names.map((name) => [name, { ms: [] as number[], cpu: [] as number[], pss: [] as number[] }])) as Record<
  Name,
  { ms: number[]; cpu: number[]; pss: number[] }
>
for (let i = 0; i < runs; i++) {
  for (const name of names) {
    const r = await once(name)
    results[name].ms.push(r.ms)
    results[name].cpu.push(r.cpuMs)
    results[name].pss.push(r.pssMiB)
    console.error(`run ${i + 1} ${name}: ${r.ms.toFixed(0)} ms, ${r.cpuMs.toFixed(0)} ms CPU, ${r.pssMiB.toFixed(1)} MiB PSS`)
  }
}

const m = Object.fromEntries(
  names.map((name) => [name, { ms: median(results[name].ms), cpu: median(results[name].cpu), pss: median(results[name].pss) }]),
) as Record<Name, { ms: number; cpu: number; pss: number }>
const cpu = execFileSync('nproc').toString().trim()
const load = (await import('node:os')).loadavg()[0].toFixed(1)
const painting = existsSync('/dev/dri') ? 'a DRM device is present' : 'no GPU: kovra paints in software'
console.log(`\n${runs} cold starts each, alternating, Xvfb, ${cpu} cores, load average ${load}, ${painting} (medians)\n`)
console.log('| | kovra | bare window | bare window, software painting | kovra / bare | kovra / bare, software painting |')
console.log('|---|---:|---:|---:|---:|---:|')
const row = (label: string, key: 'ms' | 'cpu' | 'pss', digits: number) =>
  console.log(
    `| ${label} | ${m.kovra[key].toFixed(digits)} | ${m.bare[key].toFixed(digits)} | ${m.bareSoftware[key].toFixed(digits)} | ${(m.kovra[key] / m.bare[key]).toFixed(2)} | ${(m.kovra[key] / m.bareSoftware[key]).toFixed(2)} |`,
  )
row('exec to first shown frame (ms)', 'ms', 0)
row('CPU time of its processes until then (ms)', 'cpu', 0)
row('PSS after 3 s idle (MiB)', 'pss', 1)
