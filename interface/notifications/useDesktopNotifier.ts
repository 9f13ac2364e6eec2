// Desktop notifications for failed tasks and login-code requests while the window is in the
// background. Wired once for the whole app: task changes come from the tasks store (realtime
// and the periodic reload both feed it), account logins from the realtime channel directly,
// because the accounts page only listens while it is open.
import { onBeforeUnmount, watch } from 'vue'
import { useBackendStore } from '@/core/backend'
import { hostWindow } from '@/core/host'
import type { RealtimeEvent } from '@/core/realtime'
import { useTasksStore } from '@/stores/tasks/store'
import { showDesktopNotification, windowInBackground } from './desktopNotification'
import { NoticeBatch } from './noticeBatch'
import { accountCodeNotice, notificationContent, type Notice, type NoticePage } from './notices'
import { TaskNoticeWatch } from './taskNotices'

/** `openPage`: brings the named page up (with its query) when the user clicks a notification. */
export function useDesktopNotifier(openPage: (page: NoticePage, query?: Record<string, string>) => unknown): void {
  const backend = useBackendStore()
  const tasks = useTasksStore()
  const taskWatch = new TaskNoticeWatch()

  const wanted = () => backend.notificationsEnabled && windowInBackground()

  const batch = new NoticeBatch(({ notices, counts }) => {
    // The user may have come back, or turned notifications off, within the window.
    if (!wanted()) return
    const content = notificationContent(notices, counts)
    showDesktopNotification(content, () => {
      void hostWindow.show().catch(() => undefined)
      window.focus()
      openPage(content.page, content.query)
    })
  })

  function offer(notices: readonly Notice[]): void {
    if (notices.length === 0 || !wanted()) return
    for (const notice of notices) batch.add(notice)
  }

  // Operators never get the task code dialog, so a task waiting for a code is not theirs to answer.
  watch(
    () => tasks.tasks,
    (list) => offer(taskWatch.update(list, !backend.isAdmin)),
    { immediate: true },
  )

  const unsubscribe = backend.onEvent((event: RealtimeEvent) => {
    if (event.type !== 'accounts.login') return
    const notice = accountCodeNotice(event.payload)
    if (notice) offer([notice])
  })

  onBeforeUnmount(() => {
    unsubscribe()
    batch.cancel()
  })
}
