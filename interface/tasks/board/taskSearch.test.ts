// What a typed query finds on the board.
import { describe, expect, it } from 'vitest'
import type { TaskRecord } from '@/stores/tasks/taskRecord'
import { parseSearchQuery, searchTasks } from './taskSearch'

const tasks: TaskRecord[] = [
  { id: 312, title: '春季连衣裙', account: 'shop-a', platform: 'p1', merchant_code: 'AB12#' },
  { id: 120, title: '夏季 T 恤', account: 'shop-b', platform: 'p1' },
  { id: 12, title: 'Winter Coat', account: 'shop-a', platform: 'p2', merchant_code: 'XY9' },
  { id: 7, type: 'publish-content', item_ids: ['998877'], account: 'Outlet', platform: 'p1' },
  { id: 5, url: 'https://example.test/item/42' },
]
const labels = new Map([['p2:shop-a', '主店铺']])
const labelOf = (task: TaskRecord) => labels.get(`${task.platform}:${task.account}`)
const find = (query: string) => searchTasks(tasks, parseSearchQuery(query), labelOf).map((task) => task.id)

describe('board search', () => {
  it.each([
    { case: 'an empty field keeps every task in its order', query: '  ', ids: [312, 120, 12, 7, 5] },
    { case: 'an id finds ids starting with it and fields holding it, the exact id first', query: '12', ids: [12, 312, 120] },
    { case: 'a "#" id finds only ids starting with it', query: '#12', ids: [12, 120] },
    { case: 'a title word', query: '连衣裙', ids: [312] },
    { case: 'case and width do not matter', query: 'ｗｉｎｔｅｒ', ids: [12] },
    { case: 'an account alias', query: 'outlet', ids: [7] },
    { case: 'an account label', query: '主店铺', ids: [12] },
    { case: 'a merchant code with or without its "#"', query: 'ab12#', ids: [312] },
    { case: 'the item ids a content task shows as its title', query: '998877', ids: [7] },
    { case: 'the address shown for an untitled task', query: 'example.test', ids: [5] },
    { case: 'every word must match', query: 'shop-a coat', ids: [12] },
    { case: 'nothing found', query: 'nowhere', ids: [] },
  ])('$case', ({ query, ids }) => {
    expect(find(query)).toEqual(ids)
  })

  it('sees a label that arrives after the first search', () => {
    const later = new Map<string, string>()
    const lateLabelOf = (task: TaskRecord) => later.get(`${task.platform}:${task.account}`)
    expect(searchTasks(tasks, parseSearchQuery('女装'), lateLabelOf)).toEqual([])
    later.set('p1:shop-b', '女装店')
    expect(searchTasks(tasks, parseSearchQuery('女装'), lateLabelOf).map((task) => task.id)).toEqual([120])
  })

  it('does not find an untitled task by digits its stand-in title only repeats from its id', () => {
    const untitled: TaskRecord[] = [{ id: 412 }, { id: 120 }]
    expect(searchTasks(untitled, parseSearchQuery('12'), labelOf).map((task) => task.id)).toEqual([120])
  })

  it('cuts a pasted page of text to a bounded query', () => {
    const query = parseSearchQuery('词 '.repeat(10_000))
    expect(query.tokens.length).toBeLessThanOrEqual(8)
  })
})
