// The shop workbench of an account (operators): open or close it, the dialog when a running
// task blocks it, and the poll of every account's workbench while the page exists.
import { onBeforeUnmount, reactive, shallowRef } from 'vue'
import { errorMessageOf } from '@/core/request'
import { useToastStore } from '@/ui/toast'
import { accountKey, type AccountRecord, type WorkbenchStatusRecord } from '@/stores/accounts/accountRecord'
import { accountDetail } from './accountText'
import { useAccountsStore } from '@/stores/accounts/store'

export const WORKBENCH_POLL_MS = 2500

export interface BlockedWorkbench {
  account: AccountRecord
  status: WorkbenchStatusRecord
}

export function useAccountWorkbench() {
  const accounts = useAccountsStore()
  const toast = useToastStore()

  /** Keys of accounts whose workbench action runs: one account never twice at once. */
  const running = reactive(new Set<string>())
  const blocked = shallowRef<BlockedWorkbench | null>(null)

  async function marked(account: AccountRecord, action: () => Promise<void>): Promise<void> {
    const key = accountKey(account)
    if (running.has(key)) return
    running.add(key)
    try {
      await action()
    } finally {
      running.delete(key)
    }
  }

  function toggle(account: AccountRecord): Promise<void> {
    const detail = accountDetail(account)
    return marked(account, async () => {
      try {
        if (accounts.workbenchSessions[accountKey(account)]) {
          await accounts.closeWorkbench(account.platform, account.id, account.user_id)
          toast.show({ tone: 'default', text: '工作台已关闭', detail })
          return
        }
        const status = await accounts.openWorkbench(account.platform, account.id, false, account.user_id)
        if (status.blocked) {
          blocked.value = { account, status }
          return
        }
        toast.show({ tone: 'success', text: '正在打开工作台', detail })
      } catch (caught) {
        toast.show({ tone: 'danger', text: errorMessageOf(caught, '工作台操作失败'), detail })
      }
    })
  }

  function interruptAndOpen(): Promise<void> {
    const current = blocked.value
    if (!current) return Promise.resolve()
    const { account } = current
    const detail = accountDetail(account)
    return marked(account, async () => {
      try {
        const status = await accounts.openWorkbench(account.platform, account.id, true, account.user_id)
        blocked.value = null
        if (status.running) toast.show({ tone: 'warning', text: '已中断当前任务，正在打开工作台', detail })
      } catch (caught) {
        blocked.value = null
        toast.show({ tone: 'danger', text: errorMessageOf(caught, '工作台打开失败'), detail })
      }
    })
  }

  function closeBlocked(): void {
    blocked.value = null
  }

  // Rounds never overlap: the store lets a round asked for during another join it.
  const poll = setInterval(() => void accounts.refreshWorkbenchStatuses(), WORKBENCH_POLL_MS)
  onBeforeUnmount(() => clearInterval(poll))

  return { running, blocked, toggle, interruptAndOpen, closeBlocked }
}
