import { describe, expect, it } from 'vitest'
import { cleanResultName, exportFileName, exportTimestamp } from './exportFileName'

describe('export file names', () => {
  it('stamps local time to the millisecond', () => {
    expect(exportTimestamp(new Date(2024, 0, 5, 7, 8, 9, 45))).toBe('20240105-070809-045')
  })

  it.each([
    ['C:\\out\\a?.png', 'image', 'a_.png'],
    ['processed/job/clip', 'video', 'clip.mp4'],
    ['processed/job/photo', 'image', 'photo.jpg'],
    ['x/', 'image', 'x.jpg'],
    ['', 'image', 'kovra-media.jpg'],
    ['a/..', 'image', 'kovra-media.jpg'],
    ['a/b<c>|d.webp', 'image', 'b_c__d.webp'],
    ['a/tab\there.png', 'image', 'tab_here.png'],
    // The host refuses any name containing "..": a legitimate name must not fail the export.
    ['a/a..png', 'image', 'a.png'],
    ['a/name.', 'image', 'name.jpg'],
    ['a/v...final.mp4', 'video', 'v.final.mp4'],
    ['a/long.extension123', 'image', 'long.extension123.jpg'],
  ] as const)('%s as %s is saved as %s', (path, type, name) => {
    expect(cleanResultName(path, type)).toBe(name)
  })

  it('two results with the same last part get the same name in one export', () => {
    const stamp = exportTimestamp(new Date(2024, 5, 1, 12, 0, 0, 0))
    expect(exportFileName(stamp, 'job1/a.jpg', 'image')).toBe(exportFileName(stamp, 'job2/a.jpg', 'image'))
    expect(exportFileName(stamp, 'job1/a.jpg', 'image')).toBe('20240601-120000-000-a.jpg')
  })
})
