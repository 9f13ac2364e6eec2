// The settings switch for desktop notifications, and what keeps them from showing.
import { computed, ref } from 'vue'
import { useBackendStore } from '@/core/backend'
import { askNotificationAccess, notificationAccess } from './desktopNotification'

export const NOTIFICATIONS_UNSUPPORTED = '当前环境不支持桌面通知'
export const NOTIFICATIONS_DENIED = '浏览器已拒绝显示通知，请在浏览器的网站设置中允许后再试'
export const NOTIFICATIONS_NOT_ASKED = '浏览器尚未允许显示通知'

export function useNotificationSwitch() {
  const backend = useBackendStore()
  const access = ref(notificationAccess())
  const asking = ref(false)

  const note = computed(() => {
    if (access.value === 'unsupported') return NOTIFICATIONS_UNSUPPORTED
    if (!backend.notificationsEnabled) return ''
    if (access.value === 'denied') return NOTIFICATIONS_DENIED
    if (access.value === 'default') return NOTIFICATIONS_NOT_ASKED
    return ''
  })
  /** Only a plain browser that has not decided yet is asked; the desktop host grants it up front. */
  const canAsk = computed(() => backend.notificationsEnabled && access.value === 'default' && !asking.value)

  async function ask(): Promise<void> {
    asking.value = true
    try {
      access.value = await askNotificationAccess()
    } finally {
      asking.value = false
    }
  }

  async function toggle(): Promise<void> {
    backend.notificationsEnabled = !backend.notificationsEnabled
    access.value = notificationAccess()
    if (backend.notificationsEnabled && access.value === 'default') await ask()
  }

  return { access, note, canAsk, ask, toggle }
}
