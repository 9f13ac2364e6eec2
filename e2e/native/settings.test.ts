// The processing settings in the real window: the export folder starts as the host's download
// folder and the host's folder dialog fills it. WebDriver cannot reach a native dialog, so under
// --automation the host answers it from KOVRA_TEST_DIALOG_ANSWER.
import { mkdtempSync, rmSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import { startDesktop, type Desktop } from './desktop'
import { clickButton, connectThroughForm, startPanel, startSim, type Panel } from './panel'
import type { RunningSim } from '../../interface/testing/sim'

const EXPORT_FIELD = `document.querySelector('[data-export-folder]')`

describe('processing settings in the window', () => {
  let desktop: Desktop
  let sim: RunningSim
  let panel: Panel
  let chosen: string

  beforeAll(async () => {
    chosen = mkdtempSync(join(tmpdir(), 'kovra-export-folder-'))
    desktop = await startDesktop({ secretService: true })
    sim = await startSim({ seed: 'empty' })
    panel = await startPanel({ ...desktop.env, KOVRA_TEST_DIALOG_ANSWER: chosen })
    await connectThroughForm(panel.session, sim.url, sim.state.operatorToken)
  })
  afterAll(async () => {
    await panel?.close()
    await sim?.close()
    desktop?.stop()
    if (chosen) rmSync(chosen, { recursive: true, force: true })
  })

  it('fills the export folder with the download folder, then with the folder the dialog picks', async () => {
    const { session } = panel
    await session.execute(`document.getElementById('app').__vue_app__.config.globalProperties.$router.push('/settings?tab=processing')`)
    const initial = await session.until<string>('the default folder', `${EXPORT_FIELD}?.value`, 30000)
    expect(initial).toBe(join(desktop.env.HOME!, 'Downloads'))

    await clickButton(session, '选择文件夹')
    await session.until('the picked folder', `${EXPORT_FIELD}.value === ${JSON.stringify(chosen)}`, 30000)
    expect(await session.execute(`return localStorage.getItem('kovra-processing-export-dir')`)).toBe(chosen)
    expect(await session.execute(`return document.querySelector('[data-toast]')?.textContent ?? ''`)).toContain('默认输出目录已更新')
  })
})
