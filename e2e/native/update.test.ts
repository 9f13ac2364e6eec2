// The Linux update path in the real window: the panel asks for its own platform, is offered the
// Debian package, and the host hands the verified package to the desktop's program for its type
// (here a recording stand-in registered for Debian packages in the private desktop's mimeapps.list).
import { chmodSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs'
import { createHash } from 'node:crypto'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import { startDesktop, type Desktop } from './desktop'
import { clickButton, connectThroughForm, startPanel, startSim, storeExpression, type Panel } from './panel'
import type { RunningSim } from '../../interface/testing/sim'
import { offeredInstaller } from '../../sim/routes/clientUpdate'

describe('updating on Linux', () => {
  let desktop: Desktop
  let sim: RunningSim
  let panel: Panel
  let scratch: string
  let handed: string

  beforeAll(async () => {
    scratch = mkdtempSync(join(tmpdir(), 'kovra-update-'))
    desktop = await startDesktop({ secretService: false })
    // The private desktop's package installer: records the file it is asked to open.
    handed = join(scratch, 'handed-over.txt')
    const installer = join(scratch, 'record-installer')
    writeFileSync(installer, `#!/bin/sh\nprintf '%s\\n' "$@" > '${handed}'\n`)
    chmodSync(installer, 0o755)
    const applications = join(desktop.env.XDG_DATA_HOME!, 'applications')
    mkdirSync(applications, { recursive: true })
    writeFileSync(
      join(applications, 'kovra-test-installer.desktop'),
      `[Desktop Entry]\nType=Application\nName=Recording installer\nExec=${installer} %f\nMimeType=application/vnd.debian.binary-package;\nNoDisplay=true\n`,
    )
    mkdirSync(desktop.env.XDG_CONFIG_HOME!, { recursive: true })
    writeFileSync(
      join(desktop.env.XDG_CONFIG_HOME!, 'mimeapps.list'),
      '[Default Applications]\napplication/vnd.debian.binary-package=kovra-test-installer.desktop\n',
    )
    sim = await startSim({ clientUpdate: 'mandatory' })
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

  it('hands the verified Debian package to the desktop’s package installer and lets the user go on', async () => {
    const backend = storeExpression('backend')
    await panel.session.until(
      'the update prompt',
      `[...document.querySelectorAll('[role="dialog"]')].some((d) => d.textContent.includes('发现新版本'))`,
      30000,
    )
    expect(await panel.session.execute(`return window.kovraHost.platform`)).toBe('linux')
    await clickButton(panel.session, '立即更新', '[role="dialog"]')
    await panel.session.until('the hand-over', `${backend}.clientUpdateStatus === 'installing'`, 30000)

    const installer = offeredInstaller(sim.state, 'linux')!
    const saved = join(scratch, 'tmp', 'KOVRA', 'updates', installer.file)
    const deadline = Date.now() + 15000
    while (!existsSync(handed) && Date.now() < deadline) await new Promise((resolve) => setTimeout(resolve, 100))
    expect(readFileSync(handed, 'utf8').trim()).toBe(saved)
    expect(createHash('sha256').update(readFileSync(saved)).digest('hex')).toBe(installer.sha256)

    await clickButton(panel.session, '继续使用', '[role="dialog"]')
    await panel.session.until(
      'the prompt to close',
      `![...document.querySelectorAll('[role="dialog"]')].some((d) => d.textContent.includes('发现新版本'))`,
      10000,
    )
  })
})
