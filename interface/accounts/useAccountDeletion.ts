// The delete confirmation of an account.
import { ref, shallowRef } from 'vue'
import { errorMessageOf } from '@/core/request'
import { useToastStore } from '@/ui/toast'
import type { AccountRecord } from '@/stores/accounts/accountRecord'
import { accountDetail } from './accountText'
import { useAccountsStore } from '@/stores/accounts/store'

export function useAccountDeletion(onDeleted: (account: AccountRecord) => void) {
  const accounts = useAccountsStore()
  const toast = useToastStore()
  const candidate = shallowRef<AccountRecord | null>(null)
  const deleting = ref(false)

  async function confirm(): Promise<void> {
    const account = candidate.value
    if (!account || deleting.value) return
    deleting.value = true
    try {
      await accounts.deleteAccount(account.platform, account.id, account.user_id ?? '')
      onDeleted(account)
      candidate.value = null
    } catch (caught) {
      toast.show({ tone: 'danger', text: errorMessageOf(caught, '账号删除失败'), detail: accountDetail(account) })
    } finally {
      deleting.value = false
    }
  }

  function dismiss(): void {
    if (!deleting.value) candidate.value = null
  }

  return { candidate, deleting, confirm, dismiss }
}
