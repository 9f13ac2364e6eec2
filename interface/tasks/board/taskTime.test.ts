import { describe, expect, it } from 'vitest'
import { elapsedFor, formatDuration } from './taskTime'
import type { TaskRecord } from '@/stores/tasks/taskRecord'

// The board's clock; timestamps are local time like the server's.
const NOW = new Date('2024-05-01T12:00:00').getTime()
const task = (fields: Partial<TaskRecord>): TaskRecord => ({ id: 1, ...fields })

describe('elapsed time', () => {
  it.each([
    ['running for 1 h 2 min 3 s', { status: 'processing', started_at: '2024-05-01 10:57:57' }, '1:02:03'],
    ['running for 65 s', { status: 'processing', started_at: '2024-05-01T11:58:55' }, '01:05'],
    ['running, not yet started', { status: 'processing' }, ''],
    ['debugging, still open', { status: 'debugging', started_at: '2024-05-01 11:59:00' }, '01:00'],
    ['debugging, ended', { status: 'debugging', started_at: '2024-05-01 11:00:00', completed_at: '2024-05-01 11:00:30' }, '00:30'],
    [
      'completed, end from completed_at',
      { status: 'completed', started_at: '2024-05-01 11:00:00', completed_at: '2024-05-01 11:10:00', updated_at: '2024-05-01 11:50:00' },
      '10:00',
    ],
    ['success, end from updated_at', { status: 'success', started_at: '2024-05-01 11:00:00', updated_at: '2024-05-01 11:00:09' }, '00:09'],
    ['completed without an end', { status: 'completed', started_at: '2024-05-01 11:00:00' }, ''],
    ['failed, end before start', { status: 'failed', started_at: '2024-05-01 11:00:00', completed_at: '2024-05-01 10:00:00' }, ''],
    ['cancelled, unreadable start', { status: 'cancelled', started_at: 'soon', completed_at: '2024-05-01 10:00:00' }, ''],
    ['queued', { status: 'pending', started_at: '2024-05-01 11:00:00' }, ''],
  ])('%s', (_case, fields, expected) => {
    expect(elapsedFor(task(fields), NOW)).toBe(expected)
  })

  it.each([
    [0, '00:00'],
    [59_999, '00:59'],
    [3_599_000, '59:59'],
    [3_600_000, '1:00:00'],
    [36_005_000, '10:00:05'],
  ])('%i ms reads %s', (ms, expected) => {
    expect(formatDuration(ms)).toBe(expected)
  })
})
