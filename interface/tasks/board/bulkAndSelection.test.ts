// Which tasks a bulk action takes, and how clicks and Shift+arrows select rows.
import { describe, expect, it } from 'vitest'
import { bulkTargets, groupFailures } from './bulkActions'
import { clickRow, extendTo, EMPTY_SELECTION, type RowSelection } from './rowSelection'

describe('bulk-action eligibility follows the row menu', () => {
  const statuses = ['pending', 'waiting', 'processing', 'debugging', 'completed', 'success', 'failed', 'cancelled', 'mystery']
  const tasks = statuses.map((status, index) => ({ id: index + 1, status }))
  const statusesOf = (list: { status?: string }[]) => list.map((task) => task.status)

  it.each([
    { action: 'retry', statuses: ['completed', 'success', 'failed', 'cancelled'] },
    { action: 'cancel', statuses: ['processing', 'debugging'] },
    { action: 'delete', statuses: ['pending', 'waiting', 'completed', 'success', 'failed', 'cancelled', 'mystery'] },
  ] as const)('$action takes $statuses', ({ action, statuses: expected }) => {
    expect(statusesOf(bulkTargets(tasks, new Set())[action])).toEqual(expected)
  })

  it('leaves out a task whose cancellation is already under way', () => {
    expect(statusesOf(bulkTargets(tasks, new Set([3])).cancel)).toEqual(['debugging'])
  })

  it('groups failures by reason, the most common first', () => {
    const failures = [
      { id: 1, title: 'a', reason: '任务不存在' },
      { id: 2, title: 'b', reason: '服务器繁忙' },
      { id: 3, title: 'c', reason: '服务器繁忙' },
    ]
    expect(groupFailures(failures)).toEqual([
      { reason: '服务器繁忙', ids: [2, 3] },
      { reason: '任务不存在', ids: [1] },
    ])
  })
})

describe('row selection', () => {
  const order = [50, 40, 30, 20, 10]
  const ids = (selection: RowSelection) => [...selection.ids].sort((a, b) => b - a)
  const plain = { shift: false, toggle: false }
  const ctrl = { shift: false, toggle: true }
  const shift = { shift: true, toggle: false }

  it.each([
    { case: 'a plain click clears and sets the anchor', start: { ids: new Set([50]), anchor: 50 }, id: 30, gesture: plain, selected: [] },
    { case: 'Ctrl adds a row', start: { ids: new Set([50]), anchor: 50 }, id: 30, gesture: ctrl, selected: [50, 30] },
    { case: 'Ctrl removes a selected row', start: { ids: new Set([50, 30]), anchor: 50 }, id: 30, gesture: ctrl, selected: [50] },
    {
      case: 'Shift selects from the anchor, either way',
      start: { ids: new Set<number>(), anchor: 20 },
      id: 40,
      gesture: shift,
      selected: [40, 30, 20],
    },
    { case: 'Shift without an anchor selects the row', start: EMPTY_SELECTION, id: 30, gesture: shift, selected: [30] },
    {
      case: 'Ctrl+Shift adds the range',
      start: { ids: new Set([10]), anchor: 50 },
      id: 40,
      gesture: { shift: true, toggle: true },
      selected: [50, 40, 10],
    },
  ])('$case', ({ start, id, gesture, selected }) => {
    expect(ids(clickRow(start, order, id, gesture))).toEqual(selected)
  })

  it('Shift+arrows grow and shrink the range around the anchor', () => {
    let selection = extendTo(EMPTY_SELECTION, order, 40, 30)
    expect(ids(selection)).toEqual([40, 30])
    selection = extendTo(selection, order, 30, 20)
    expect(ids(selection)).toEqual([40, 30, 20])
    selection = extendTo(selection, order, 20, 50)
    expect(ids(selection)).toEqual([50, 40])
  })
})
