// Where the flow gets its seller accounts from.
import { apiRequest } from '@/core/request'

export interface FlowAccount {
  platform: string
  id: string
  user_id?: string | null
  label?: string | null
  username?: string | null
  [field: string]: unknown
}

export function accountKeyOf(account: Pick<FlowAccount, 'platform' | 'id'>): string {
  return `${account.platform}:${account.id}`
}

export function useAccountSource() {
  return {
    async loadAll(): Promise<FlowAccount[]> {
      return apiRequest<FlowAccount[]>('/accounts')
    },
    key: accountKeyOf,
  }
}
