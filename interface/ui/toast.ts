// The single toast of the interface: a newer one replaces the current one at once.
import { defineStore } from 'pinia'
import { ref } from 'vue'
import { friendlyToastText } from './friendlyToastText'

export type ToastTone = 'success' | 'danger' | 'warning' | 'active' | 'neutral' | 'default'

export interface ToastRecord {
  id: number
  /** Any other text is drawn like `neutral`. */
  tone: ToastTone | (string & {})
  text: string
  detail: string | null
}

export interface ToastOptions {
  tone: ToastRecord['tone']
  text?: string | null
  detail?: string | null
  /** Milliseconds; by default 3600 for `danger` and 2400 otherwise. */
  duration?: number
}

const DANGER_FALLBACK = '操作失败，请稍后重试。'
const DONE_FALLBACK = '操作已完成。'

export const useToastStore = defineStore('toast', () => {
  const current = ref<ToastRecord | null>(null)
  let hideTimer: ReturnType<typeof setTimeout> | null = null
  let nextId = 1

  function cancelHideTimer(): void {
    if (hideTimer !== null) clearTimeout(hideTimer)
    hideTimer = null
  }

  function show(options: ToastOptions): ToastRecord {
    cancelHideTimer()
    const id = nextId++
    const danger = options.tone === 'danger'
    const detail = options.detail == null ? '' : friendlyToastText(options.detail, '')
    const record: ToastRecord = {
      id,
      tone: options.tone,
      text: friendlyToastText(options.text, danger ? DANGER_FALLBACK : DONE_FALLBACK),
      detail: detail || null,
    }
    current.value = record
    hideTimer = setTimeout(
      () => {
        hideTimer = null
        // An older timer must never remove a newer toast.
        if (current.value?.id === id) current.value = null
      },
      options.duration ?? (danger ? 3600 : 2400),
    )
    return record
  }

  function clear(): void {
    cancelHideTimer()
    current.value = null
  }

  return { current, show, clear }
})
