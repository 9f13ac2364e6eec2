// The host's file commands as the panel uses them: saving processing results from the server
// into a local folder, and refusing an update installer whose digest does not match.
import { existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import sharp from 'sharp'
import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import { startDesktop, type Desktop } from './desktop'
import { clickButton, connectThroughForm, simRequest, startPanel, startSim, storeExpression, type Panel } from './panel'
import type { RunningSim } from '../../interface/testing/sim'
import { offeredInstaller } from '../../sim/routes/clientUpdate'

const VERIFY_FAILED = '安装包校验失败，请重新下载。'

/** Uploads three pictures and runs one processing job over them; answers the result paths. */
async function processedResults(sim: RunningSim): Promise<string[]> {
  const form = new FormData()
  for (const [index, colour] of ['#d03030', '#30a050', '#3050d0'].entries()) {
    const picture = await sharp({ create: { width: 64, height: 48, channels: 3, background: colour } })
      .png()
      .toBuffer()
    form.append('files', new Blob([picture], { type: 'image/png' }), `素材-${index + 1}.png`)
  }
  const uploaded = await simRequest<{ files: { path: string }[] }>(sim, '/files/upload', { body: form })
  await simRequest(sim, '/__sim/processing/pace', { method: 'PUT', body: { finish_before_answer: true } })
  const job = await simRequest<{ status: string; result: { images: string[] } }>(sim, '/processing/jobs', {
    body: { platform: 'qn', source_paths: uploaded.files.map((file) => file.path) },
  })
  expect(job.status).toBe('completed')
  expect(job.result.images).toHaveLength(3)
  return job.result.images
}

describe('host commands from the panel', () => {
  let desktop: Desktop
  let sim: RunningSim
  let panel: Panel
  let scratch: string

  beforeAll(async () => {
    scratch = mkdtempSync(join(tmpdir(), 'kovra-commands-'))
    desktop = await startDesktop({ secretService: true })
    sim = await startSim({ clientUpdate: 'bad-digest' })
    // The app inherits the driver's environment: its temporary folder is the scratch folder.
    mkdirSync(join(scratch, 'tmp'))
    panel = await startPanel({ ...desktop.env, TMPDIR: join(scratch, 'tmp') })
    await connectThroughForm(panel.session, sim.url, sim.state.operatorToken)
  })
  afterAll(async () => {
    await panel?.close()
    await sim?.close()
    desktop?.stop()
    if (scratch) rmSync(scratch, { recursive: true, force: true })
  })

  it('exports processing results through signed links into a new folder, under safe and unused names', async () => {
    const paths = await processedResults(sim)
    const signed = await simRequest<{ urls: { path: string; sig: string; exp: number }[] }>(sim, '/files/preview-urls', { body: paths })
    const links = signed.urls.map(
      ({ path, sig, exp }) => `${sim.url}/files/preview?${new URLSearchParams({ path, sig, exp: String(exp) })}`,
    )
    expect(links).toHaveLength(3)

    const outputDir = join(scratch, '导出', '今天')
    mkdirSync(outputDir, { recursive: true })
    writeFileSync(join(outputDir, 'preview.jpg'), 'the user’s own file')
    const saved = await panel.session.run<string[]>(
      `return window.kovraHost.invoke('export_processing_results', { request: arguments[0] })`,
      [
        {
          outputDir,
          files: [
            { url: links[0], fileName: '主图 1.jpg' },
            { url: links[1], fileName: '详情:2?.jpg' },
            // No name: it comes from the address, with the extension of the answer's content type.
            { url: links[2] },
          ],
        },
      ],
    )

    expect(saved).toEqual([join(outputDir, '主图 1.jpg'), join(outputDir, '详情_2_.jpg'), join(outputDir, 'preview-1.jpg')])
    expect(readdirSync(outputDir).sort()).toEqual(['preview-1.jpg', 'preview.jpg', '主图 1.jpg', '详情_2_.jpg'].sort())
    expect(readFileSync(join(outputDir, 'preview.jpg'), 'utf8')).toBe('the user’s own file')
    for (const [index, file] of saved.entries()) {
      const served = Buffer.from(await (await fetch(links[index])).arrayBuffer())
      expect(readFileSync(file).equals(served)).toBe(true)
      expect((await sharp(file).metadata()).format).toBe('jpeg')
    }
  })

  it('refuses an update installer whose digest does not match, from the update prompt', async () => {
    const backend = storeExpression('backend')
    // The server offers a newer client, so the prompt that cannot be skipped opens once connected.
    await panel.session.until(
      'the update prompt',
      `[...document.querySelectorAll('[role="dialog"]')].some((d) => d.textContent.includes('发现新版本'))`,
      30000,
    )
    await clickButton(panel.session, '立即更新', '[role="dialog"]')

    await panel.session.until('the update to fail', `${backend}.clientUpdateStatus === 'failed'`, 30000)
    expect(await panel.session.execute(`return ${backend}.clientUpdateError`)).toBe(VERIFY_FAILED)
    const alert = await panel.session.execute<string>(
      `return [...document.querySelectorAll('[role="dialog"] [role="alert"]')].map((e) => e.textContent.trim()).join('|')`,
    )
    expect(alert).toBe(VERIFY_FAILED)

    // It was downloaded with the operator's credential (the installer route demands one) into the
    // app's temporary folder; the refusal came before any attempt to start it, and a file that did
    // not verify is not left under the installer's name (nor under its download name).
    // This host runs on Linux, so it was offered the Debian package.
    const installer = offeredInstaller(sim.state, 'linux')!
    expect(installer.file.endsWith('.deb')).toBe(true)
    const updates = join(scratch, 'tmp', 'KOVRA', 'updates')
    expect(existsSync(join(updates, installer.file))).toBe(false)
    expect(readdirSync(updates)).toEqual([])
  })
})
