import { describe, expect, it } from 'vitest'
import { INCOMPLETE_RESET_TEXT, cleanupFailureText, formatByteSize, resetSuccessDetail } from './byteSize'

describe('byte size text', () => {
  it.each<[unknown, string]>([
    [0, '0 B'],
    [-5, '0 B'],
    [Number.NaN, '0 B'],
    [Number.POSITIVE_INFINITY, '0 B'],
    ['12', '0 B'],
    [0.5, '1 B'],
    [512, '512 B'],
    [1023, '1023 B'],
    [1024, '1.00 KB'],
    [1536, '1.50 KB'],
    [15_728_640, '15.0 MB'],
    [157_286_400, '150 MB'],
    [1024 ** 4 * 2048, '2048 TB'],
  ])('%s gives %s', (bytes, text) => {
    expect(formatByteSize(bytes)).toBe(text)
  })
})

describe('reset texts', () => {
  it('writes one line per failure, the path in full-width parentheses when given', () => {
    expect(
      cleanupFailureText([
        { target: '任务缓存', path: 'data/cache/7', detail: '文件被占用' },
        { target: '内部事件', detail: '数据库忙' },
      ]),
    ).toBe('任务缓存（data/cache/7）：文件被占用\n内部事件：数据库忙')
    expect(cleanupFailureText([])).toBe(INCOMPLETE_RESET_TEXT)
  })

  it('shows nothing freed as 0 B', () => {
    expect(resetSuccessDetail({ deleted_tasks: 3, freed_bytes: 0 })).toBe('已清空 3 个任务，释放 0 B，下一个任务 ID 为 1。')
  })
})
