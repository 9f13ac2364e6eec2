// The page's own realtime handler: account events are handled only while the page exists.
import { onBeforeUnmount } from 'vue'
import { useBackendStore } from '@/core/backend'
import type { RealtimeEvent } from '@/core/realtime'
import { useToastStore } from '@/ui/toast'
import { isLoginStatusRecord, isWorkbenchStatusRecord } from '@/stores/accounts/accountRecord'
import { useAccountsStore } from '@/stores/accounts/store'
import type { AccountLogin } from './useAccountLogin'

export function useAccountEvents(login: AccountLogin, reload: () => unknown): void {
  const backend = useBackendStore()
  const accounts = useAccountsStore()
  const toast = useToastStore()

  function handle(event: RealtimeEvent): void {
    const payload = event.payload
    switch (event.type) {
      case 'accounts.login':
        if (isLoginStatusRecord(payload)) login.handleLoginStatus(payload)
        return
      case 'accounts.workbench':
        if (isWorkbenchStatusRecord(payload) && backend.isAdmin) accounts.setWorkbenchStatus(payload)
        return
      case 'accounts.error': {
        const message = (payload as { message?: unknown } | null)?.message
        toast.show({ tone: 'danger', text: typeof message === 'string' && message ? message : '账号操作失败' })
        return
      }
      case 'accounts.updated':
        void reload()
        return
    }
  }

  const unsubscribe = backend.onEvent(handle)
  onBeforeUnmount(unsubscribe)
}
