// The new-task flow in the real window (WebKitGTK): a dropped folder and a pasted picture give the
// same tiles as in Chromium, and the materials go through upload to queued tasks.
//
// WebDriver cannot produce a real drag from the desktop, so the folder drop is dispatched in the
// page with entries shaped like the engine's (see e2e/shared/syntheticTransfer.ts). What this
// proves: the flow's drop and paste handling, entry reading in batches and the upload run in
// WebKitGTK. What stays unproven: WebKitGTK's own `webkitGetAsEntry` tree for a folder dragged
// from a file manager, which only a real desktop drag produces.
import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import { startDesktop, type Desktop } from './desktop'
import { clickButton, connectThroughForm, startPanel, startSim, storeExpression, type Panel } from './panel'
import type { RunningSim } from '../../interface/testing/sim'
import { accountStoreOf } from '../../sim/accountStore'
import { taskQueueOf } from '../../sim/taskQueue'
import { EXPECTED_TILES, FOLDER_DROP, TILE_CAPTIONS, TILE_PICTURES, transferExpression } from '../shared/syntheticTransfer'

let desktop: Desktop
let sim: RunningSim
let panel: Panel

async function tiles(): Promise<string[]> {
  return panel.session.execute<string[]>(`return ${TILE_CAPTIONS}`)
}

async function pictures(): Promise<string[]> {
  return panel.session.execute<string[]>(`return ${TILE_PICTURES}`)
}

const settled = (list: string[]) => !list.includes('pending') && !list.some((shown) => shown.endsWith('loading'))

async function until<T>(what: string, probe: () => Promise<T>, accept: (value: T) => boolean): Promise<T> {
  const deadline = Date.now() + 30000
  for (;;) {
    const value = await probe()
    if (accept(value)) return value
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what} (last: ${JSON.stringify(value)})`)
    await new Promise((resolve) => setTimeout(resolve, 100))
  }
}

beforeAll(async () => {
  desktop = await startDesktop({ secretService: false })
  sim = await startSim({ seed: 'empty' })
  accountStoreOf(sim.state).add({
    platform: 'qn',
    id: 'qn-native',
    owner: 'admin',
    label: '原生测试店',
    username: 'native_login',
    password: 'x',
    enabled: true,
  })
  panel = await startPanel(desktop.env)
  await connectThroughForm(panel.session, sim.url, sim.state.operatorToken)
  await panel.session.execute(`document.getElementById('app').__vue_app__.config.globalProperties.$router.push('/new/publish-item')`)
  await panel.session.until('the new-task flow', `document.querySelector('[data-new-task-flow]') !== null`, 30000)
}, 120000)
afterAll(async () => {
  await panel?.close()
  await sim?.close()
  desktop?.stop()
})

describe('new task flow in the real window', () => {
  it('a dropped folder and a pasted picture give the same tiles as in Chromium', async () => {
    await panel.session.run(`return ${transferExpression('drop', '[data-local-drop-zone]', FOLDER_DROP)}`)
    expect(await until('the folder tiles', tiles, (list) => list.length >= 3)).toEqual(EXPECTED_TILES)
    await panel.session.run(`return ${transferExpression('paste', 'body', ['pasted.png'])}`)
    expect(await until('the pasted tile', tiles, (list) => list.length >= 4)).toEqual([...EXPECTED_TILES, '第 4 项：pasted.png'])
    expect(await until('the thumbnails', pictures, (list) => list.length >= 4 && settled(list))).toEqual([
      'thumbnail',
      'thumbnail',
      'thumbnail',
      'thumbnail',
    ])
  })

  it("a drop carrying the engine's own DataTransfer adds its file", async () => {
    const dispatched = await panel.session.run<boolean>(`
      if (typeof DataTransfer !== 'function') return false
      const data = new DataTransfer()
      data.items.add(new File([new Uint8Array([137, 80, 78, 71])], 'engine.png', { type: 'image/png' }))
      const zone = document.querySelector('[data-local-drop-zone]')
      for (const type of ['dragenter', 'dragover', 'drop']) zone.dispatchEvent(new DragEvent(type, { bubbles: true, cancelable: true, dataTransfer: data }))
      return true`)
    expect(dispatched).toBe(true)
    expect(await until('the engine tile', tiles, (list) => list.length >= 5)).toEqual([
      ...EXPECTED_TILES,
      '第 4 项：pasted.png',
      '第 5 项：engine.png',
    ])
  })

  it('uploads the materials and queues one task per folder group', async () => {
    await clickButton(panel.session, '下一步')
    await panel.session.until('the accounts', `document.querySelector('[role="checkbox"]') !== null`, 30000)
    await panel.session.execute(`document.querySelector('[role="checkbox"]').click()`)
    await panel.session.execute(`
      const title = document.getElementById('goods-title')
      title.value = '原生窗口商品'
      title.dispatchEvent(new Event('input', { bubbles: true }))`)
    await clickButton(panel.session, '均码')
    await clickButton(panel.session, '提交入队')
    const router = `document.getElementById('app').__vue_app__.config.globalProperties.$router`
    await panel.session.until('the task board', `${router}.currentRoute.value.path === '/tasks'`, 60000)
    const created = [...taskQueueOf(sim.state).all()] as Array<Record<string, any>>
    // Groups: folder A, folder A/B, and the loose files (loose, pasted, engine) together.
    expect(created).toHaveLength(3)
    expect(created.map((task) => (task.input_paths as string[]).length).sort()).toEqual([1, 2, 3])
    const tasks = storeExpression('tasks')
    expect(await panel.session.execute<number>(`return ${tasks}.tasks.length`)).toBe(3)
  }, 120000)

  it('shows small copies of large pictures, and the file sign for a picture that cannot be decoded', async () => {
    await panel.session.execute(`document.getElementById('app').__vue_app__.config.globalProperties.$router.push('/new/publish-item')`)
    await panel.session.until('the drop zone', `document.querySelector('[data-local-drop-zone]') !== null`, 30000)
    await panel.session.run(`return ${transferExpression('paste', 'body', ['large.png', 'broken.png', 'small.png'])}`)
    expect(await until('the thumbnails', pictures, (list) => list.length >= 3 && settled(list))).toEqual(['thumbnail', 'file', 'thumbnail'])
  })
})
