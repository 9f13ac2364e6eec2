// 300 pictures of about 2 MB in 3 folders through the new-task flow to submission, against a sim
// on loopback: the flow's upload time beside curl -F of the same files in the same chunks, and the
// page's longest frame while the 300 tiles appear. Prints a table; see README.md.
import { execFile } from 'node:child_process'
import { promisify } from 'node:util'
import { copyFileSync, mkdirSync, mkdtempSync, rmSync, statSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import sharp from 'sharp'
import { chromium } from 'playwright-core'
import { startSim } from '../../sim/server'
import { accountStoreOf } from '../../sim/accountStore'
import { workerOf } from '../../sim/workerState'
import { taskQueueOf } from '../../sim/taskQueue'
import { serveBuild } from '../../e2e/browser/staticServer'
import { CHROMIUM_ARGS } from '../../e2e/browser/browser'

const BUILD_DIR = process.argv[2] ?? new URL('../../build/bench/new-task/interface', import.meta.url).pathname
const SCALE = Number(process.env.BENCH_SCALE ?? 1)
const PER_FOLDER = Math.max(1, Math.round(100 * SCALE))
const FOLDERS = ['春装', '夏装', '配饰']
const TOKEN = 'bench-operator-token'
// The flow's chunk rule (batchUpload.ts defaults): at most 50 files or 64 MiB per request.
const CHUNK_FILES = 50
const CHUNK_BYTES = 64 * 1024 * 1024

async function makePictures(): Promise<{ dir: string; files: string[] }> {
  const dir = mkdtempSync(join(tmpdir(), 'kovra-bench-new-task-'))
  // Noise barely compresses: 1500 × 1500 at quality 90 lands near 2 MB.
  const bases = await Promise.all(
    [0, 1, 2].map(async (seed) => {
      const raw = Buffer.alloc(1500 * 1500 * 3)
      let x = 12345 + seed
      for (let i = 0; i < raw.length; i += 1) raw[i] = (x = (x * 1103515245 + 12345) & 0x7fffffff) >> 16
      const path = join(dir, `base-${seed}.jpg`)
      await sharp(raw, { raw: { width: 1500, height: 1500, channels: 3 } })
        .jpeg({ quality: 90 })
        .toFile(path)
      return path
    }),
  )
  const files: string[] = []
  for (const [index, folder] of FOLDERS.entries()) {
    mkdirSync(join(dir, folder))
    for (let n = 1; n <= PER_FOLDER; n += 1) {
      const path = join(dir, folder, `${folder}-${String(n).padStart(3, '0')}.jpg`)
      copyFileSync(bases[(index + n) % 3], path)
      files.push(path)
    }
  }
  return { dir, files }
}

function chunks(files: string[]): string[][] {
  const out: string[][] = []
  let current: string[] = []
  let bytes = 0
  for (const file of files) {
    const size = statSync(file).size
    if (current.length > 0 && (current.length >= CHUNK_FILES || bytes + size > CHUNK_BYTES)) {
      out.push(current)
      current = []
      bytes = 0
    }
    current.push(file)
    bytes += size
  }
  if (current.length) out.push(current)
  return out
}

/** curl runs beside the sim, which lives in this process: never block the event loop on it. */
async function curlUpload(url: string, files: string[]): Promise<number> {
  const started = performance.now()
  for (const chunk of chunks(files)) {
    await promisify(execFile)('curl', [
      '-sf',
      '-o',
      '/dev/null',
      '-H',
      `X-Kovra-Token: ${TOKEN}`,
      ...chunk.flatMap((file) => ['-F', `files=@${file}`]),
      `${url}/files/upload`,
    ])
  }
  return performance.now() - started
}

/** Runs in the page: frame lengths until `count` tiles are shown and 1 s has passed after. */
const WATCH_TILES = `async (count) => {
  const frames = []
  await new Promise((resolve) => {
    let last = 0
    let doneAt = 0
    function step(time) {
      if (last) frames.push(time - last)
      last = time
      if (!doneAt && document.querySelectorAll('[data-tile-index]').length >= count) doneAt = time
      if (doneAt && time - doneAt > 1000) return resolve()
      requestAnimationFrame(step)
    }
    requestAnimationFrame(step)
  })
  return { frames: frames.length, longest: Math.max(...frames), over50: frames.filter((f) => f > 50).length, over100: frames.filter((f) => f > 100).length }
}`

const stage = (what: string) => process.stderr.write(`[bench] ${what}\n`)
const { dir, files } = await makePictures()
stage('pictures ready')
const totalBytes = files.reduce((sum, file) => sum + statSync(file).size, 0)
const sim = await startSim({ port: 0, host: '127.0.0.1', seed: 'empty', token: TOKEN, speed: 1 })
workerOf(sim.state).pause()
accountStoreOf(sim.state).add({
  platform: 'qn',
  id: 'bench-shop',
  owner: 'admin',
  label: '基准店',
  username: 'bench',
  password: 'x',
  enabled: true,
})
const web = await serveBuild(BUILD_DIR)
const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', headless: true, args: [...CHROMIUM_ARGS] })

try {
  const curlMs = await curlUpload(sim.url, files)
  stage('curl done')

  const context = await browser.newContext({ viewport: { width: 1280, height: 820 }, locale: 'zh-CN' })
  const record = JSON.stringify({ baseUrl: sim.url, token: TOKEN, deviceToken: '', authMode: 'admin', user: null, device: null })
  await context.addInitScript((value) => localStorage.setItem('kovra-server-config', value), record)
  const page = await context.newPage()
  await page.goto(`${web.url}/new/publish-item`)
  await page.locator('[data-local-drop-zone] input[type="file"]').waitFor({ state: 'attached', timeout: 60_000 })

  const watching = page.evaluate(`(${WATCH_TILES})(${files.length})`) as Promise<{
    frames: number
    longest: number
    over50: number
    over100: number
  }>
  const pickedAt = performance.now()
  await page.locator('[data-local-drop-zone] input[type="file"]').setInputFiles(files)
  stage('files picked')
  const tiles = await watching
  stage('tiles shown')
  const tilesMs = performance.now() - pickedAt - 1000

  await page.getByRole('button', { name: '下一步' }).click()
  await page.getByRole('checkbox', { name: /基准店/ }).click()
  await page.getByLabel('商品标题', { exact: true }).fill('基准测试商品')
  await page.getByRole('button', { name: '均码' }).click()
  let firstUpload = 0
  let lastUpload = 0
  page.on('request', (request) => {
    if (request.url().endsWith('/files/upload') && !firstUpload) firstUpload = performance.now()
  })
  page.on('requestfinished', (request) => {
    if (request.url().endsWith('/files/upload')) lastUpload = performance.now()
  })
  stage('submitting')
  const submittedAt = performance.now()
  await page.getByRole('button', { name: '提交入队' }).click()
  await page.waitForURL('**/tasks', { timeout: 600_000 })
  const submitMs = performance.now() - submittedAt
  const flowUploadMs = lastUpload - firstUpload
  const tasks = taskQueueOf(sim.state).all().length

  const mb = (totalBytes / 1024 / 1024).toFixed(0)
  console.log(
    `new-task flow, ${files.length} pictures (${mb} MB) in ${FOLDERS.length} folders, sim on loopback, Chromium headless (--disable-gpu)`,
  )
  console.log('')
  console.log('| measure | value | aim |')
  console.log('|---|---|---|')
  console.log(`| curl -F, same files and chunks (${chunks(files).length} requests) | ${(curlMs / 1000).toFixed(2)} s | |`)
  console.log(`| flow upload, first request to last answer | ${(flowUploadMs / 1000).toFixed(2)} s | |`)
  console.log(`| flow / curl | ${(flowUploadMs / curlMs).toFixed(2)}× | ≤ 1.2× |`)
  console.log(`| submit to the task board (upload + ${tasks} tasks) | ${(submitMs / 1000).toFixed(2)} s | |`)
  console.log(`| tiles shown after picking | ${(tilesMs / 1000).toFixed(2)} s | |`)
  console.log(`| longest frame while the tiles appear | ${tiles.longest.toFixed(1)} ms | ≤ 100 ms |`)
  console.log(`| frames > 50 ms / > 100 ms (of ${tiles.frames}) | ${tiles.over50} / ${tiles.over100} | |`)
} finally {
  await browser.close()
  await web.close()
  await sim.close()
  rmSync(dir, { recursive: true, force: true })
}
