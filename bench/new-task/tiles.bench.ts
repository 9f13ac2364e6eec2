// The new-task flow's tiles for 300 large pictures, in both engines of one run: headless Chromium
// and the real kovra window (WebKitGTK). The pictures are made in the page (noise JPEGs of 1500 ×
// 1500, about 1.8 MB, three different ones repeated, as in newTask.bench.ts), then pasted at once;
// every animation frame's length is recorded until each tile shows its loaded picture, plus 1 s.
// Prints a table; see README.md.
//
//   npx tsx bench/new-task/tiles.bench.ts <interface build for Chromium>
//   BENCH_SCALE=0.3 takes 90 pictures; BENCH_ENGINES=chromium or =window runs one engine.
import { startSim } from '../../sim/server'
import { openChromium, openRoute, openWindow, type Engine } from '../task-board/engines'
import { cpuMs } from '../processTree'

const BUILD_DIR = process.argv[2] ?? new URL('../../build/bench/new-task/interface', import.meta.url).pathname
const SCALE = Number(process.env.BENCH_SCALE ?? 1)
const COUNT = Math.max(3, Math.round(300 * SCALE))
const TOKEN = 'bench-operator-token'
const ENGINES = (process.env.BENCH_ENGINES ?? 'chromium,window').split(',')

interface TileStats {
  pictureBytes: number
  firstMs: number
  allMs: number
  frames: number
  longest: number
  over50: number
  over100: number
}

/** Runs in the page: makes the pictures and keeps them for the paste. */
const MAKE_PICTURES = `
  const count = ${COUNT}
  const bases = []
  for (let seed = 0; seed < 3; seed += 1) {
    const canvas = document.createElement('canvas')
    canvas.width = canvas.height = 1500
    const context = canvas.getContext('2d')
    const image = context.createImageData(1500, 1500)
    let x = 12345 + seed
    for (let i = 0; i < image.data.length; i += 1) {
      x = (Math.imul(x, 1103515245) + 12345) & 0x7fffffff
      image.data[i] = (i & 3) === 3 ? 255 : (x >> 16) & 255
    }
    context.putImageData(image, 0, 0)
    bases.push(await new Promise((resolve) => canvas.toBlob(resolve, 'image/jpeg', 0.9)))
  }
  window.kovraBenchPictures = {
    bytes: bases.reduce((sum, blob) => sum + blob.size, 0) / 3,
    files: Array.from({ length: count }, (_, n) => new File([bases[n % 3]], 'bench-' + n + '.jpg', { type: 'image/jpeg', lastModified: n })),
  }
  await new Promise((resolve) => setTimeout(resolve, 1000))`

/** Runs in the page: pastes the pictures and watches the frames until every tile shows its picture. */
const PASTE_AND_WATCH = `
  const { bytes, files } = window.kovraBenchPictures
  const count = files.length
  const shown = () => {
    let loaded = 0
    for (const picture of document.querySelectorAll('[data-tile-index] img')) if (picture.complete && picture.naturalWidth > 0) loaded += 1
    return loaded
  }
  const frames = []
  const started = performance.now()
  let firstAt = 0
  let allAt = 0
  const watching = new Promise((resolve) => {
    let last = 0
    function step(time) {
      if (last) frames.push(time - last)
      last = time
      const loaded = shown()
      if (!firstAt && loaded > 0) firstAt = performance.now()
      if (!allAt && loaded >= count) allAt = performance.now()
      if ((allAt && performance.now() - allAt > 1000) || performance.now() - started > 180000) return resolve()
      requestAnimationFrame(step)
    }
    requestAnimationFrame(step)
  })
  const data = { types: ['Files'], files, items: files.map((file) => ({ kind: 'file', getAsFile: () => file })) }
  const paste = new Event('paste', { bubbles: true, cancelable: true })
  Object.defineProperty(paste, 'clipboardData', { value: data })
  document.body.dispatchEvent(paste)
  await watching
  return {
    pictureBytes: bytes,
    firstMs: firstAt ? firstAt - started : -1,
    allMs: allAt ? allAt - started : -1,
    frames: frames.length,
    longest: Math.max(...frames),
    over50: frames.filter((f) => f > 50).length,
    over100: frames.filter((f) => f > 100).length,
  }`

const stage = (what: string) => process.stderr.write(`[bench] ${what}\n`)
const sim = await startSim({ port: 0, host: '127.0.0.1', seed: 'empty', token: TOKEN, speed: 1 })
const open = openRoute('/new/publish-item', '[data-local-drop-zone]')
const results: Array<{ name: string; stats: TileStats; cpu: number }> = []
try {
  for (const which of ENGINES) {
    stage(`opening ${which}`)
    const engine: Engine = which === 'window' ? await openWindow(sim, TOKEN, open) : await openChromium(sim, BUILD_DIR, TOKEN, open)
    try {
      await engine.run(MAKE_PICTURES)
      const before = cpuMs(engine.processes())
      const stats = await engine.run<TileStats>(PASTE_AND_WATCH)
      results.push({ name: engine.name, stats, cpu: cpuMs(engine.processes()) - before })
      stage(`${which} done`)
    } finally {
      await engine.close()
    }
  }
} finally {
  await sim.close()
}

const seconds = (ms: number) => (ms < 0 ? 'never' : `${(ms / 1000).toFixed(2)} s`)
const first = results[0]?.stats
console.log(`new-task tiles: ${COUNT} pasted JPEGs of 1500 × 1500 (${((first?.pictureBytes ?? 0) / 1024 / 1024).toFixed(2)} MB each)`)
console.log('')
console.log(`| measure | ${results.map((r) => r.name).join(' | ')} | aim |`)
console.log(`|---|${results.map(() => '---|').join('')}---|`)
const row = (what: string, aim: string, cell: (stats: TileStats, cpu: number) => string) =>
  console.log(`| ${what} | ${results.map((r) => cell(r.stats, r.cpu)).join(' | ')} | ${aim} |`)
row('first tile shown after the paste', '≤ 1 s', (s) => seconds(s.firstMs))
row('all tiles shown after the paste', '≤ 10 s', (s) => seconds(s.allMs))
row('longest frame until then + 1 s', '≤ 100 ms', (s) => `${s.longest.toFixed(1)} ms`)
row('frames > 50 ms / > 100 ms', '', (s) => `${s.over50} / ${s.over100} of ${s.frames}`)
row('CPU time of its processes until then', '', (_, cpu) => `${(cpu / 1000).toFixed(1)} s`)
