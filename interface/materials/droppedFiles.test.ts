import { describe, expect, it } from 'vitest'
import { readDroppedFiles, type DroppedEntry } from './droppedFiles'

/** A directory entry that hands out its children two at a time, as engines may batch them. */
function dir(name: string, children: DroppedEntry[]): DroppedEntry {
  return {
    isFile: false,
    isDirectory: true,
    name,
    createReader() {
      let offset = 0
      return {
        readEntries(success) {
          const batch = children.slice(offset, offset + 2)
          offset += batch.length
          setTimeout(() => success(batch))
        },
      }
    },
  }
}

function file(name: string, readable = true): DroppedEntry {
  return {
    isFile: true,
    isDirectory: false,
    name,
    file: (success, failure) => (readable ? success(new File(['x'], name)) : failure?.(new Error('unreadable'))),
  }
}

const summary = (found: { file: File; folderName: string | null }[]) =>
  found.map(({ file: f, folderName }) => `${folderName ?? '-'}:${f.name}`)

describe('dropped files', () => {
  it('a folder gives its name to its files and A/B to everything inside a sub-folder B, however deep', async () => {
    const tree = dir('A', [file('a1.jpg'), dir('B', [file('b1.jpg'), dir('C', [file('c1.jpg')])]), file('a2.jpg')])
    const found = await readDroppedFiles({ entries: [tree, file('loose.jpg')], files: [] })
    expect(summary(found)).toEqual(['A:a1.jpg', 'A/B:b1.jpg', 'A/B:c1.jpg', 'A:a2.jpg', '-:loose.jpg'])
  })

  it('reads directories past several batches and skips unreadable files', async () => {
    const names = Array.from({ length: 5 }, (_, i) => `p${i}.jpg`)
    const found = await readDroppedFiles({ entries: [dir('D', [...names.map((n) => file(n)), file('bad.jpg', false)])], files: [] })
    expect(summary(found)).toEqual(names.map((n) => `D:${n}`))
  })

  it('falls back to the file list when the entries give no file', async () => {
    const plain = new File(['x'], 'plain.jpg')
    expect(summary(await readDroppedFiles({ entries: [dir('Empty', [])], files: [plain] }))).toEqual(['-:plain.jpg'])
  })
})
