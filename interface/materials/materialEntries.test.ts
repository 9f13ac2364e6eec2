import { describe, expect, it } from 'vitest'
import {
  capPictures,
  contentImageGroupsOf,
  displayItemsOf,
  folderNameOf,
  isVideoName,
  materialGroupsOf,
  moveListItem,
  reorderEntries,
  type LocalMaterialEntry,
} from './materialEntries'

/** `A/a1.jpg` is file a1.jpg of folder A; `x.mp4` a loose file. Paths are set from the name. */
function entries(...shapes: string[]): LocalMaterialEntry[] {
  return shapes.map((shape, index) => {
    const slash = shape.lastIndexOf('/')
    const name = shape.slice(slash + 1)
    return {
      id: `e${index}`,
      name,
      path: `uploads/${name}`,
      file: null,
      url: `blob:${name}`,
      video: isVideoName(name),
      folderName: slash > 0 ? shape.slice(0, slash) : null,
    }
  })
}

const names = (list: LocalMaterialEntry[]) => list.map((entry) => entry.name)

describe('material entries', () => {
  it.each([
    ['clip.MP4', true],
    ['a.m4v', true],
    ['a.webm', true],
    ['mp4', false],
    ['a.mp4.jpg', false],
  ])('video test of %s is %s', (name, video) => {
    expect(isVideoName(name)).toBe(video)
  })

  it.each([
    ['A/a1.jpg', 'A'],
    ['A/B/b1.jpg', 'A'],
    ['a1.jpg', null],
    ['', null],
  ])('folder name of relative path %j is %j', (path, folder) => {
    expect(folderNameOf(path)).toBe(folder)
  })

  it('shows one tile per folder, at its first file, and one per loose file', () => {
    const items = displayItemsOf(entries('x.jpg', 'A/a1.jpg', 'y.jpg', 'A/a2.jpg', 'A/B/b1.jpg'))
    expect(items.map((item) => item.id)).toEqual(['file:e0', 'folder:A', 'file:e2', 'folder:A/B'])
    const folder = items[1]
    expect(folder.type === 'folder' && names(folder.folderFiles)).toEqual(['a1.jpg', 'a2.jpg'])
    expect(folder.url).toBe('blob:a1.jpg')
  })

  it.each([
    ['folders only', ['A/a1.jpg', 'B/b1.jpg', 'A/a2.jpg'], [['a1.jpg', 'a2.jpg'], ['b1.jpg']]],
    [
      'loose files form one group where the first stands',
      ['A/a1.jpg', 'x.jpg', 'B/b1.jpg', 'y.mp4'],
      [['a1.jpg'], ['x.jpg', 'y.mp4'], ['b1.jpg']],
    ],
    ['loose files only', ['x.jpg', 'y.jpg'], [['x.jpg', 'y.jpg']]],
    ['nothing', [], []],
  ])('groups: %s', (_, shapes, expected) => {
    expect(materialGroupsOf(entries(...shapes)).map(names)).toEqual(expected)
  })

  it('content picture groups leave out videos and files not yet uploaded', () => {
    const group = entries('a.jpg', 'b.mp4', 'c.png')
    group[2].path = ''
    expect(contentImageGroupsOf(group)).toEqual([['uploads/a.jpg']])
    expect(contentImageGroupsOf(entries('v.mp4'))).toBeUndefined()
  })

  it('moving a folder tile carries all its files', () => {
    const list = entries('x.jpg', 'A/a1.jpg', 'A/a2.jpg', 'y.jpg')
    expect(names(reorderEntries(list, 1, 0)!)).toEqual(['a1.jpg', 'a2.jpg', 'x.jpg', 'y.jpg'])
    expect(names(reorderEntries(list, 0, 2)!)).toEqual(['a1.jpg', 'a2.jpg', 'y.jpg', 'x.jpg'])
    expect(reorderEntries(list, 1, 1)).toBeNull()
    expect(reorderEntries(list, 0, 3)).toBeNull()
  })

  it.each([
    [0, 2, ['b', 'c', 'a']],
    [2, 0, ['c', 'a', 'b']],
    [1, 1, ['a', 'b', 'c']],
    [-1, 0, ['a', 'b', 'c']],
    [0, 3, ['a', 'b', 'c']],
    [0.5, 1, ['a', 'b', 'c']],
  ])('moving %d to %d', (from, to, expected) => {
    expect(moveListItem(['a', 'b', 'c'], from, to)).toEqual(expected)
  })

  it('the Pinduoduo cap keeps every video and the first 9 pictures in order', () => {
    const shapes = [
      ...Array.from({ length: 6 }, (_, i) => `p${i}.jpg`),
      'v1.mp4',
      ...Array.from({ length: 6 }, (_, i) => `q${i}.jpg`),
      'v2.mov',
    ]
    const kept = capPictures(entries(...shapes), 9)
    expect(names(kept)).toEqual([
      'p0.jpg',
      'p1.jpg',
      'p2.jpg',
      'p3.jpg',
      'p4.jpg',
      'p5.jpg',
      'v1.mp4',
      'q0.jpg',
      'q1.jpg',
      'q2.jpg',
      'v2.mov',
    ])
  })
})
