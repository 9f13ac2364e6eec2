// The web engine's Notification API. Inside the desktop host the panel is granted it before it
// starts; in a plain browser the user is asked when they turn notifications on.

export type NotificationAccess = NotificationPermission | 'unsupported'

/** One tag for every notification, so a newer batch replaces the one still shown. */
export const NOTIFICATION_TAG = 'kovra-notice'

export function notificationAccess(): NotificationAccess {
  return typeof Notification === 'undefined' ? 'unsupported' : Notification.permission
}

/** Asks the user (a plain browser only shows its prompt after a click, which is when this runs). */
export async function askNotificationAccess(): Promise<NotificationAccess> {
  if (typeof Notification === 'undefined') return 'unsupported'
  try {
    return await Notification.requestPermission()
  } catch {
    // Older engines answer through a callback only; the permission says what they decided.
    return Notification.permission
  }
}

/** Whether the user is looking elsewhere: the window lacks focus or the page is hidden. */
export function windowInBackground(): boolean {
  return document.visibilityState === 'hidden' || !document.hasFocus()
}

export function showDesktopNotification(content: { title: string; body: string }, onClick: () => void): void {
  if (notificationAccess() !== 'granted') return
  let notification: Notification
  try {
    notification = new Notification(content.title, { body: content.body, tag: NOTIFICATION_TAG })
  } catch (failure) {
    // Some engines allow notifications only from a service worker; nothing to show then.
    console.warn('desktop notification not shown', failure)
    return
  }
  notification.onclick = () => {
    notification.close()
    onClick()
  }
}
