// The queue notice as the user meets it: a toast when the situation changes, at most one per 30 s,
// and none while the board's page is hidden.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { createPinia, setActivePinia } from 'pinia'
import { defineComponent, h, nextTick, ref } from 'vue'
import { mount, type VueWrapper } from '@vue/test-utils'
import { useBackendStore } from '@/core/backend'
import { useToastStore } from '@/ui/toast'
import { useQueueNotice } from './useQueueNotice'

let board: VueWrapper | null = null
const shown = ref(true)

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['Date', 'setTimeout', 'clearTimeout'] })
  setActivePinia(createPinia())
  const backend = useBackendStore()
  backend.status = 'ready'
  backend.realtimeStatus = 'connected'
  backend.setWorkerStatus({ state: 'running' })
  shown.value = true
  board = mount(defineComponent({ setup: () => (useQueueNotice(shown, () => 0), () => h('div')) }))
})
afterEach(() => {
  board?.unmount()
  vi.useRealTimers()
})

async function setStatus(status: 'ready' | 'connecting' | 'failed'): Promise<void> {
  useBackendStore().status = status
  await nextTick()
}

describe('queue notice toast', () => {
  it('shows a lost connection at most once per 30 s however often it changes', async () => {
    const toast = useToastStore()
    expect(toast.current).toBeNull()

    await setStatus('failed')
    expect(toast.current).toMatchObject({ tone: 'warning', text: '服务端未连接', detail: '连接恢复后会继续同步队列，不代表任务本身失败。' })
    const first = toast.current?.id

    for (const status of ['connecting', 'failed', 'ready', 'failed'] as const) {
      vi.advanceTimersByTime(5_000)
      await setStatus(status)
    }
    // The first toast has gone after its 3 s and nothing replaced it.
    expect(toast.current).toBeNull()

    // 30 s after the first one the next change speaks again.
    vi.advanceTimersByTime(10_000)
    await setStatus('ready')
    await setStatus('failed')
    expect(toast.current?.text).toBe('服务端未连接')
    expect(toast.current?.id).not.toBe(first)
  })

  it('stays quiet while the page is hidden and speaks when it is shown again', async () => {
    const toast = useToastStore()
    shown.value = false
    await setStatus('failed')
    expect(toast.current).toBeNull()

    shown.value = true
    await nextTick()
    expect(toast.current?.text).toBe('服务端未连接')
  })
})
