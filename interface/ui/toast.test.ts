import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { createPinia, setActivePinia } from 'pinia'
import { useToastStore } from './toast'

describe('toast store', () => {
  beforeEach(() => {
    setActivePinia(createPinia())
    vi.useFakeTimers()
  })
  afterEach(() => vi.useRealTimers())

  it('numbers toasts from 1 and lets a newer one replace the current one with its own full time', () => {
    const toast = useToastStore()
    expect(toast.current).toBeNull()
    toast.show({ tone: 'success', text: '保存成功' })
    expect(toast.current).toEqual({ id: 1, tone: 'success', text: '保存成功', detail: null })

    vi.advanceTimersByTime(1000)
    toast.show({ tone: 'warning', text: '机器人停止中', detail: '正在收尾当前队列状态。' })
    expect(toast.current).toEqual({ id: 2, tone: 'warning', text: '机器人停止中', detail: '正在收尾当前队列状态。' })

    // The first toast's timer (2400 ms after it) must not remove the second one.
    vi.advanceTimersByTime(2000)
    expect(toast.current?.id).toBe(2)
    vi.advanceTimersByTime(399)
    expect(toast.current?.id).toBe(2)
    vi.advanceTimersByTime(1)
    expect(toast.current).toBeNull()
  })

  it.each([
    ['danger', 3600],
    ['success', 2400],
    ['neutral', 2400],
  ])('a %s toast stays %i ms by default', (tone, duration) => {
    const toast = useToastStore()
    toast.show({ tone, text: '文本' })
    vi.advanceTimersByTime(duration - 1)
    expect(toast.current).not.toBeNull()
    vi.advanceTimersByTime(1)
    expect(toast.current).toBeNull()
  })

  it('honours a given duration', () => {
    const toast = useToastStore()
    toast.show({ tone: 'danger', text: '失败', duration: 500 })
    vi.advanceTimersByTime(500)
    expect(toast.current).toBeNull()
  })

  it.each([
    [
      { tone: 'danger', text: '' },
      { text: '操作失败，请稍后重试。', detail: null },
    ],
    [
      { tone: 'active', text: '' },
      { text: '操作已完成。', detail: null },
    ],
    [
      { tone: 'danger', text: 'Failed to fetch' },
      { text: '服务端连接不上，请确认服务已启动。', detail: null },
    ],
    [
      { tone: 'danger', text: '保存失败', detail: 'Bad Request' },
      { text: '保存失败', detail: null },
    ],
    [
      { tone: 'success', text: '导出完成', detail: '  已导出 3 个文件 ' },
      { text: '导出完成', detail: '已导出 3 个文件' },
    ],
  ])('applies the text rule to %j', (options, shown) => {
    const toast = useToastStore()
    toast.show(options)
    expect(toast.current).toMatchObject(shown)
  })

  it('clear removes the toast at once and its timer does nothing later', () => {
    const toast = useToastStore()
    toast.show({ tone: 'success', text: '一' })
    toast.clear()
    expect(toast.current).toBeNull()
    vi.advanceTimersByTime(5000)
    expect(toast.current).toBeNull()
  })
})
