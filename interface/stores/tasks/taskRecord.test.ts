import { describe, expect, it } from 'vitest'
import { displayStatus, displayStatusLabel, isActiveDisplayStatus, taskVersion } from './taskRecord'

describe('display status', () => {
  it.each([
    [{ status: 'processing', status_phase: 'publishing' }, true, 'cancelling', '取消中', true],
    [{ status: 'processing', status_phase: 'downloading' }, false, 'downloading', '下载中', true],
    [{ status: 'processing', status_phase: 'awaiting_captcha' }, false, 'awaiting_captcha', '等待验证码', false],
    [{ status: 'processing', status_phase: 'unknown-step' }, false, 'preparing', '准备中', true],
    [{ status: 'processing' }, false, 'preparing', '准备中', true],
    [{ status: 'success' }, false, 'completed', '已完成', false],
    [{ status: 'debugging' }, false, 'debugging', '调试中', false],
    [{ status: 'failed' }, false, 'failed', '已失败', false],
    [{ status: 'cancelled' }, false, 'cancelled', '已取消', false],
    [{ status: 'waiting', status_phase: 'publishing' }, false, 'queued', '排队中', false],
    [{}, false, 'queued', '排队中', false],
  ])('%j (cancelling %s) shows %s "%s", active %s', (task, cancelling, status, label, active) => {
    const shown = displayStatus(task, cancelling)
    expect([shown, displayStatusLabel(shown), isActiveDisplayStatus(shown)]).toEqual([status, label, active])
  })
})

describe('task version', () => {
  it.each([
    [{ updated_at: '2026-01-02 10:00:00', created_at: '2026-01-01 10:00:00' }, '2026-01-02 10:00:00'],
    [{ created_at: '2026-01-01 10:00:00' }, '2026-01-01 10:00:00'],
    [{}, ''],
  ])('of %j is %j', (task, version) => {
    expect(taskVersion(task)).toBe(version)
  })
})
