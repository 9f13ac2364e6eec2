// Where the flow gets its seller accounts from: the `accounts` store, all platforms, no filters.
import { useAccountsStore } from '@/stores/accounts/store'
import { accountKey, type AccountRecord } from '@/stores/accounts/accountRecord'

export type FlowAccount = AccountRecord

export function useAccountSource() {
  const store = useAccountsStore()
  return {
    loadAll: (): Promise<FlowAccount[]> => store.loadAccounts(),
    key: (account: FlowAccount): string => accountKey(account),
  }
}
