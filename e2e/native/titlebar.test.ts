// The panel's own title bar in the frameless window: minimise, maximise and restore through the
// window manager, and a close that asks first while a task is running.
import { spawn, spawnSync, type ChildProcess } from 'node:child_process'
import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import { startDesktop, type Desktop } from './desktop'
import { clickButton, connectThroughForm, simRequest, startPanel, startSim, storeExpression, type Panel } from './panel'
import type { RunningSim } from '../../interface/testing/sim'

const TITLE_BAR = '[data-title-bar]'
const CONFIRM_TITLE = '关闭前终止任务？'

/** The X window state of the panel as the window manager recorded it, or null when there is no such window. */
function xWindowState(desktop: Desktop): string | null {
  const probe = spawnSync('xprop', ['-name', 'KOVRA', 'WM_STATE'], { env: desktop.env, encoding: 'utf8' })
  if (probe.status !== 0) return null
  return /window state: (\w+)/.exec(probe.stdout)?.[1] ?? ''
}

async function eventually<T>(what: string, probe: () => T | Promise<T>, accept: (value: T) => boolean): Promise<T> {
  const deadline = Date.now() + 30000
  for (;;) {
    const value = await probe()
    if (accept(value)) return value
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what} (last: ${JSON.stringify(value)})`)
    await new Promise((resolve) => setTimeout(resolve, 100))
  }
}

async function taskStatus(sim: RunningSim, id: number): Promise<string | undefined> {
  return (await simRequest<{ id: number; status: string }[]>(sim, '/tasks')).find((task) => task.id === id)?.status
}

function confirmationOpen(panel: Panel): Promise<boolean> {
  return panel.session.execute<boolean>(
    `return [...document.querySelectorAll('[role="dialog"]')].some((d) => d.textContent.includes(arguments[0]))`,
    [CONFIRM_TITLE],
  )
}

let desktop: Desktop
let windowManager: ChildProcess

beforeAll(async () => {
  desktop = await startDesktop({ secretService: false })
  // Minimise and maximise are requests to a window manager; an X server alone ignores them.
  if (spawnSync('jwm', ['-v'], { stdio: 'ignore' }).error) throw new Error('the window manager jwm is missing (Debian package jwm)')
  windowManager = spawn('jwm', [], { env: desktop.env, stdio: 'ignore' })
})
afterAll(() => {
  if (windowManager?.exitCode === null) windowManager.kill('SIGTERM')
  desktop?.stop()
})

describe('the title bar of the connected panel', () => {
  let sim: RunningSim
  let panel: Panel

  beforeAll(async () => {
    sim = await startSim({ seed: 'empty' })
    // The robot takes no task, so a task put in `processing` stays there.
    await simRequest(sim, '/queue/pause', { method: 'POST' })
    panel = await startPanel(desktop.env)
    await connectThroughForm(panel.session, sim.url, sim.state.operatorToken)
    await panel.session.until('the title bar', `document.querySelector(${JSON.stringify(TITLE_BAR)}) !== null`, 30000)
  })
  afterAll(async () => {
    await panel?.close()
    await sim?.close()
  })

  it('maximises the window and restores it to its former size', async () => {
    const before = await panel.session.windowRect()
    await clickButton(panel.session, '最大化', TITLE_BAR)
    await panel.session.until('the restore button', `document.querySelector('${TITLE_BAR} button[aria-label="还原"]') !== null`, 30000)
    expect(await panel.session.run(`return window.kovraHost.window.isMaximized()`)).toBe(true)
    const maximised = await eventually(
      'a larger window',
      () => panel.session.windowRect(),
      (rect) => rect.width > before.width,
    )
    expect(maximised.height).toBeGreaterThan(before.height)

    await clickButton(panel.session, '还原', TITLE_BAR)
    await panel.session.until('the maximise button', `document.querySelector('${TITLE_BAR} button[aria-label="最大化"]') !== null`, 30000)
    expect(await panel.session.run(`return window.kovraHost.window.isMaximized()`)).toBe(false)
    const restored = await eventually(
      'the former size',
      () => panel.session.windowRect(),
      (rect) => rect.width === before.width,
    )
    expect(restored.height).toBe(before.height)
  })

  it('minimises the window', async () => {
    expect(xWindowState(desktop)).toBe('Normal')
    await clickButton(panel.session, '最小化', TITLE_BAR)
    await eventually(
      'an iconic window',
      () => xWindowState(desktop),
      (state) => state === 'Iconic',
    )
    await panel.session.run(`await window.kovraHost.window.show()`)
    await eventually(
      'a normal window again',
      () => xWindowState(desktop),
      (state) => state === 'Normal',
    )
  })

  it('asks before closing while a task runs, keeps the window open on "返回", and terminates the task to close', async () => {
    const task = await simRequest<{ id: number }>(sim, '/__sim/tasks', {
      body: { status: 'processing', status_phase: 'publishing', title: '春季新品发布', announce: true },
    })
    const tasks = storeExpression('tasks')
    await panel.session.until(
      'the running task in the panel',
      `${tasks}.tasks.some((t) => t.id === ${task.id} && t.status === 'processing')`,
      30000,
    )

    await clickButton(panel.session, '关闭', TITLE_BAR)
    await eventually('the close confirmation', () => confirmationOpen(panel), Boolean)
    const listed = await panel.session.execute<string>(`return document.querySelector('[aria-label="运行中的任务"]').textContent`)
    expect(listed).toContain('春季新品发布')
    expect(listed).toContain('运行中')
    expect(xWindowState(desktop)).toBe('Normal')

    await clickButton(panel.session, '返回', '[role="dialog"]')
    await eventually(
      'the confirmation to close',
      () => confirmationOpen(panel),
      (open) => !open,
    )
    expect(xWindowState(desktop)).toBe('Normal')
    expect(await taskStatus(sim, task.id)).toBe('processing')

    await clickButton(panel.session, '关闭', TITLE_BAR)
    await eventually('the close confirmation', () => confirmationOpen(panel), Boolean)
    await clickButton(panel.session, '终止并关闭', '[role="dialog"]')
    await eventually(
      'the window to go',
      () => xWindowState(desktop),
      (state) => state === null,
    )
    expect(await taskStatus(sim, task.id)).toBe('cancelled')
  }, 120000)
})

describe('the window buttons of the start-up screen', () => {
  let panel: Panel | undefined

  afterAll(async () => {
    await panel?.close()
  })

  it('close the window at once while no task runs', async () => {
    // The sim of the tests above is gone: the panel stays on its start-up screens.
    panel = await startPanel(desktop.env)
    const backend = storeExpression('backend')
    await panel.session.until('a start-up screen', `['connecting', 'setup'].includes(${backend}.startupStatus)`, 30000)
    await eventually(
      'the window',
      () => xWindowState(desktop),
      (state) => state === 'Normal',
    )
    await clickButton(panel.session, '关闭')
    await eventually(
      'the window to go',
      () => xWindowState(desktop),
      (state) => state === null,
    )
  })
})
