// The editor against a real sim: late preview answers, the account list of the form's platform,
// the task's newest copy, and what a save sends.
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest'
import { effectScope, nextTick, type EffectScope } from 'vue'
import { flushPromises } from '@vue/test-utils'
import { createPinia, setActivePinia } from 'pinia'
import { useAccountsStore } from '@/stores/accounts/store'
import { useBackendStore } from '@/core/backend'
import { eventually } from '@/testing/eventually'
import { startTestSim, type RunningSim } from '@/testing/sim'
import { installNodeWebSocket } from '@/testing/webSocket'
import { taskQueueOf } from '../../../sim/taskQueue'
import { useTasksStore } from '@/stores/tasks/store'
import type { TaskRecord } from '@/stores/tasks/taskRecord'
import { useTaskEditor, type TaskEditor } from './useTaskEditor'

let sim: RunningSim
let uninstallWebSocket: () => void
let scope: EffectScope

beforeAll(async () => {
  sim = await startTestSim({ speed: 1 })
  uninstallWebSocket = installNodeWebSocket()
  await fetch(`${sim.url}/queue/pause`, { method: 'POST', headers: { 'X-Kovra-Token': sim.state.operatorToken } })
})
afterAll(async () => {
  uninstallWebSocket()
  await sim.close()
})
beforeEach(() => {
  setActivePinia(createPinia())
  scope = effectScope()
})
afterEach(() => {
  scope.stop()
  useBackendStore().closeRealtime()
})

async function editorOn(fields: Partial<TaskRecord>): Promise<{ editor: TaskEditor; task: TaskRecord }> {
  await useBackendStore().connect({ config: { baseUrl: sim.url, token: sim.state.operatorToken, authMode: 'admin' }, persist: false })
  const task = taskQueueOf(sim.state).add({
    type: 'publish-item',
    title: '原标题',
    status: 'failed',
    platform: 'qn',
    account: 'qn-flagship',
    user_id: 'admin',
    user_display_name: '管理员',
    ...fields,
  } as never) as unknown as TaskRecord
  const editor = scope.run(() => useTaskEditor())!
  editor.open(task)
  return { editor, task }
}

describe('task editor', () => {
  it('a removal while previews load is not undone by the late answer', async () => {
    const { editor } = await editorOn({ input_paths: ['uploads/demo/main-01.jpg', 'uploads/demo/main-02.jpg', 'uploads/demo/main-03.jpg'] })
    expect(editor.materials.loading.value).toBe(true)
    editor.materials.remove(1)
    await eventually(() => !editor.materials.loading.value)
    await flushPromises()
    expect(editor.materials.previews.value.map((preview) => preview.name)).toEqual(['main-01.jpg', 'main-03.jpg'])
    expect(editor.form.input_paths).toEqual(['uploads/demo/main-01.jpg', 'uploads/demo/main-03.jpg'])
  })

  it("offers only the accounts of the form's platform, even after another page loaded them all, and drops the old platform's account", async () => {
    const { editor } = await editorOn({})
    const accounts = useAccountsStore()
    await accounts.loadAccounts(undefined, true)
    expect(new Set(accounts.accounts.map((account) => account.platform)).size).toBeGreaterThan(1)
    expect(editor.accountChoices.value.length).toBeGreaterThan(0)
    const platforms = editor.accountChoices.value.map((id) => accounts.accounts.find((account) => account.id === id)?.platform)
    expect(new Set(platforms)).toEqual(new Set(['qn']))

    editor.form.platform = 'dy'
    await eventually(() => accounts.accounts.length > 0 && accounts.accounts.every((account) => account.platform === 'dy'))
    // A qn account cannot publish on dy: the first dy account takes its place, as the field shows.
    await eventually(() => editor.form.account !== 'qn-flagship')
    const dyAccounts = accounts.accountsOfPlatform('dy').map((account) => account.id)
    expect(editor.form.account).toBe(dyAccounts[0])
    expect(editor.accountChoices.value).toEqual([...new Set(dyAccounts)])
  })

  it("follows the store's newer copy of the task and keeps what was typed; a running copy makes it read-only", async () => {
    const { editor, task } = await editorOn({})
    editor.form.title = '改过的标题'
    useTasksStore().applyRealtimeTask({ ...task, status: 'processing', updated_at: '2999-01-01 00:00:00' })
    await nextTick()
    expect(editor.task.value?.status).toBe('processing')
    expect(editor.editable.value).toBe(false)
    expect(editor.canSave.value).toBe(false)
    expect(editor.form.title).toBe('改过的标题')
  })

  it('a reorder of the materials by hand saves smart_sort false; other edits send none', async () => {
    const paths = ['uploads/demo/main-01.jpg', 'uploads/demo/main-02.jpg']
    const { editor, task } = await editorOn({ input_paths: paths })
    await eventually(() => editor.materials.previews.value.length === 2)
    editor.materials.move(1, 0)
    await editor.save()
    expect(editor.task.value).toBeNull()
    expect(taskQueueOf(sim.state).get(task.id)).toMatchObject({ input_paths: [paths[1], paths[0]], smart_sort: false })

    const other = await editorOn({ input_paths: paths, smart_sort: true })
    other.editor.form.title = '只改标题'
    await other.editor.save()
    expect(taskQueueOf(sim.state).get(other.task.id)).toMatchObject({ title: '只改标题', smart_sort: true })
  })

  type SkuEdit = ['move', number, number] | ['add'] | ['remove', number] | ['price', number, string]
  const GAP = (name: string) => `SKU 价格不能在中间留空：请填写 ${name} 的价格，或把没有价格的 SKU 移到最后。`

  // The server keeps the prices as one text: whatever is saved must come back on the same cards.
  it.each<{ name: string; colors: string[]; price: string; edits: SkuEdit[]; refused?: string; stored?: string; reread?: string[][] }>([
    {
      name: 'the unpriced card dragged first and a card priced 85 added is refused',
      colors: ['红', '蓝'],
      price: '79',
      edits: [['move', 1, 0], ['add'], ['price', 2, '85']],
      refused: GAP('蓝'),
    },
    {
      name: 'the same with a price on the dragged card keeps every price on its card',
      colors: ['红', '蓝'],
      price: '79',
      edits: [['move', 1, 0], ['add'], ['price', 2, '85'], ['price', 0, '69']],
      stored: '69 79 85',
      reread: [
        ['蓝', '69'],
        ['红', '79'],
        ['', '85'],
      ],
    },
    {
      name: 'an unpriced last card stays unpriced',
      colors: ['红', '蓝'],
      price: '79',
      edits: [],
      stored: '79',
      reread: [
        ['红', '79'],
        ['蓝', ''],
      ],
    },
    {
      name: 'priced cards reordered',
      colors: ['红', '蓝', '绿'],
      price: '10 20 30',
      edits: [['move', 2, 0]],
      stored: '30 10 20',
      reread: [
        ['绿', '30'],
        ['红', '10'],
        ['蓝', '20'],
      ],
    },
    {
      name: 'a middle card removed',
      colors: ['红', '蓝', '绿'],
      price: '10 20 30',
      edits: [['remove', 1]],
      stored: '10 30',
      reread: [
        ['红', '10'],
        ['绿', '30'],
      ],
    },
  ])('SKU prices: $name', async ({ colors, price, edits, refused, stored, reread }) => {
    const { editor, task } = await editorOn({ colors, price })
    const skus = editor.skus
    for (const edit of edits) {
      if (edit[0] === 'move') skus.move(edit[1], edit[2])
      else if (edit[0] === 'add') skus.add()
      else if (edit[0] === 'remove') skus.remove(edit[1])
      else skus.setPrices(Object.assign(editor.form.price.slice(), { [edit[1]]: edit[2] }))
    }
    await editor.save()
    const saved = taskQueueOf(sim.state).get(task.id) as unknown as TaskRecord
    if (refused) {
      expect(editor.saveErrors.value).toEqual([refused])
      expect(editor.task.value?.id).toBe(task.id)
      expect(saved.price).toBe(price)
      return
    }
    expect(editor.task.value).toBeNull()
    expect(saved.price).toBe(stored)
    const again = scope.run(() => useTaskEditor())!
    again.open(saved)
    expect(again.skus.slots.value.map((slot) => [again.form.colors[slot.index] ?? '', again.form.price[slot.index] ?? ''])).toEqual(reread)
  })
})
