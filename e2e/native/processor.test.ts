// The processor page in the real window: pasted pictures go through a job on the sim, and the
// export saves the results through the host into a new folder, with progress up to the total.
import { existsSync, mkdtempSync, readdirSync, rmSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import { startDesktop, type Desktop } from './desktop'
import { clickButton, connectThroughForm, startPanel, startSim, storeExpression, type Panel } from './panel'
import type { RunningSim } from '../../interface/testing/sim'
import { transferExpression } from '../shared/syntheticTransfer'

let desktop: Desktop
let sim: RunningSim
let panel: Panel
let scratch: string

beforeAll(async () => {
  scratch = mkdtempSync(join(tmpdir(), 'kovra-processor-'))
  desktop = await startDesktop({ secretService: false })
  sim = await startSim({ seed: 'empty' })
  panel = await startPanel(desktop.env)
  await connectThroughForm(panel.session, sim.url, sim.state.operatorToken)
}, 120000)
afterAll(async () => {
  await panel?.close()
  await sim?.close()
  desktop?.stop()
  if (scratch) rmSync(scratch, { recursive: true, force: true })
})

describe('processor page in the real window', () => {
  it('processes pasted pictures and exports the results into a new folder with progress up to the total', async () => {
    const folder = join(scratch, '导出', '新文件夹')
    const { session } = panel
    await session.execute(`localStorage.setItem('kovra-processing-export-dir', arguments[0])`, [folder])
    await session.execute(`document.getElementById('app').__vue_app__.config.globalProperties.$router.push('/processor')`)
    await session.until('the processor page', `document.querySelector('[data-processor-page]') !== null`, 30000)

    // "a..png" is a legitimate name; its result must not fail the whole export.
    await session.run(`return ${transferExpression('paste', 'body', ['a..png', 'b.png', 'c.png'])}`)
    await session.until('three tiles', `document.querySelectorAll('[data-tile-index]').length === 3`, 30000)
    await clickButton(session, '执行任务')
    await session.until(
      'three loaded results',
      `[...document.querySelectorAll('[data-result-tile] img')].filter((img) => img.complete && img.naturalWidth > 0).length === 3`,
      60000,
    )

    await session.run(`window.__exportProgress = []
      return window.kovraHost.event.listen('processing-export-progress', (payload) => window.__exportProgress.push(payload))`)
    await clickButton(session, '导出结果')
    await session.until(
      'the export to end',
      `[...document.querySelectorAll('button')].some((b) => b.textContent.includes('打开文件夹'))`,
      60000,
    )
    expect(await session.execute(`return ${storeExpression('processing')}.error`)).toBeNull()

    expect(existsSync(folder)).toBe(true)
    const names = readdirSync(folder).sort()
    expect(names).toHaveLength(3)
    const stamps = new Set(names.map((name) => name.slice(0, 19)))
    expect(stamps.size).toBe(1)
    expect(names.map((name) => name.slice(20))).toEqual(['001-a.jpg', '002-b.jpg', '003-c.jpg'])
    for (const name of names) expect(name).toMatch(/^\d{8}-\d{6}-\d{3}-00\d-[abc]\.jpg$/)

    const progress = await session.execute<Array<{ filesDone: number; filesTotal: number }>>(`return window.__exportProgress`)
    expect(progress.length).toBeGreaterThan(0)
    expect(progress.at(-1)).toMatchObject({ filesDone: 3, filesTotal: 3 })
  }, 180000)
})
