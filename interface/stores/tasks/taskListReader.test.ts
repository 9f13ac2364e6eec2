// Reading the task list in slices: the same values as JSON.parse, records of unchanged tasks kept,
// a merge that answers the local list itself when nothing changed.
import { describe, expect, it } from 'vitest'
import { TaskListReader } from './taskListReader'
import { mergeTaskList } from './mergeTaskList'
import type { TaskRecord } from './taskRecord'

const immediately = () => Promise.resolve()

function task(id: number, updated = '2026-03-01 09:00:00', title = `任务 ${id}`): TaskRecord {
  return { id, title, updated_at: updated, status: 'pending' }
}

describe('task list reader', () => {
  it.each([
    ['empty', '[]'],
    ['blank around', ' \n[ ]\t'],
    ['numbers and literals', '[1, -2.5e3, true, false, null]'],
    ['nested', '[{"a":[1,[2,{"b":[]}]]},{"c":{"d":{}}}]'],
    ['brackets, commas and quotes in strings', '[{"t":"a,b]}{[\\"x\\"]"},{"u":"\\\\"},"\\\\\\""]'],
    ['unicode and escapes', '[{"title":"春夏新款 \\u00e9\\n"},{"emoji":"😀"}]'],
    ['not a list', '{"tasks":[1,2]}'],
  ])('reads %s as JSON.parse does', async (_name, text) => {
    expect(await new TaskListReader(immediately).read(text)).toEqual(JSON.parse(text))
  })

  it.each([['[1,]'], ['[1 2]'], ['[{]'], ['[1]x'], ['["abc]'], ['[1'], ['[,1]'], ['']])('refuses %j', async (text) => {
    await expect(new TaskListReader(immediately).read(text)).rejects.toThrow(SyntaxError)
  })

  it('keeps the record of every task whose text did not change, and the whole list for the same text', async () => {
    const reader = new TaskListReader(immediately)
    const first = (await reader.read(JSON.stringify([task(1), task(2), task(3)]))) as TaskRecord[]
    expect(await reader.read(JSON.stringify([task(1), task(2), task(3)]))).toBe(first)

    const second = (await reader.read(JSON.stringify([task(4), task(1), task(2, '2026-03-01 09:00:05'), task(3)]))) as TaskRecord[]
    expect(second.map((t) => t.id)).toEqual([4, 1, 2, 3])
    expect([second[1], second[3]]).toEqual([first[0], first[2]])
    expect(second[1]).toBe(first[0])
    expect(second[3]).toBe(first[2])
    expect(second[2]).not.toBe(first[1])
    expect(second[2].updated_at).toBe('2026-03-01 09:00:05')
  })

  it('a failed read keeps what the previous answer taught it', async () => {
    const reader = new TaskListReader(immediately)
    const first = (await reader.read(JSON.stringify([task(1)]))) as TaskRecord[]
    await expect(reader.read('[{"id":1,')).rejects.toThrow(SyntaxError)
    expect(((await reader.read(JSON.stringify([task(1), task(2)]))) as TaskRecord[])[0]).toBe(first[0])
  })

  it('yields between slices of a large answer and still reads it whole', async () => {
    let pauses = 0
    const reader = new TaskListReader(async () => {
      pauses += 1
    }, 0)
    const list = Array.from({ length: 3000 }, (_, index) => task(index + 1, '2026-03-01 09:00:00', `压测商品 ${index} ${'长'.repeat(40)}`))
    expect(await reader.read(JSON.stringify(list))).toEqual(list)
    expect(pauses).toBeGreaterThan(10)
  })
})

describe('full-load merge', () => {
  const a = task(1)
  const b = task(2)
  const c = task(3)

  it.each([
    ['the same records in the same order', [a, b, c], true],
    ['an older copy of a task the local list holds newer', [a, { ...b, updated_at: '2026-02-01 00:00:00' }, c], true],
    ['one changed record', [a, { ...b, title: '改了' }, c], false],
    ['an equal version with other contents', [a, { ...b }, c], false],
    ['another order', [b, a, c], false],
    ['a task fewer', [a, b], false],
    ['a new task', [task(4), a, b, c], false],
  ])('with %s answers the local list itself: %s', (_name, answer, same) => {
    const local = [a, b, c]
    const merged = mergeTaskList(local, answer)
    expect(merged === local).toBe(same)
    if (!same) expect(merged.map((t) => t.id)).toEqual(answer.map((t) => t.id))
  })

  // Events that arrived while the answer was on its way: the answer may predate them.
  const d = task(4)
  it.each<[string, number[], number[], TaskRecord[], number[]]>([
    ['nothing', [], [], [a, b, c], [1, 2, 3]],
    ['a task created after the answer was built', [4], [], [a, b, c], [4, 1, 2, 3]],
    ['a task deleted after the answer was built', [], [2], [a, b, c], [1, 3]],
    ['a touched task the answer holds in another place', [3], [], [c, a, b], [3, 1, 2]],
    ['a task the answer lacks that no event touched (deleted before)', [], [], [a, c], [1, 3]],
  ])('with %s during the load', (_name, touched, removed, answer, ids) => {
    const local = [d, a, b, c].filter((t) => t !== d || touched.includes(4))
    const merged = mergeTaskList(local, answer, { touched: new Set(touched), removed: new Set(removed) })
    expect(merged.map((t) => t.id)).toEqual(ids)
  })
  it('answers the local list itself when the events explain every difference', () => {
    const local = [d, a, c]
    expect(mergeTaskList(local, [a, b, c], { touched: new Set([4]), removed: new Set([2]) })).toBe(local)
  })
})
