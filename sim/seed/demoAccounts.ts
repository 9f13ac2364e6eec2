// Demo seller accounts: those the demo tasks publish through, one disabled account without a
// label, and one operator account shared with a user space. Enabled ones are logged in.
import type { SimState } from '../state'
import { accountStoreOf } from '../accountStore'
import { accountSessionsOf } from '../accountSessions'
import { DEMO_TASK_ACCOUNTS } from './demoTasks'

export const DEMO_DISABLED_ACCOUNT = { platform: 'dy', id: 'dy-backup' } as const
export const DEMO_SHARED_ACCOUNT = { platform: 'pdd', id: 'pdd-outlet', sharedWith: 'u-shop-a' } as const

export function seedDemoAccounts(state: SimState): void {
  const store = accountStoreOf(state)
  const sessions = accountSessionsOf(state)
  for (const [index, account] of DEMO_TASK_ACCOUNTS.entries()) {
    const stored = store.add({
      platform: account.platform,
      id: account.id,
      owner: account.user_id,
      label: account.label,
      username: account.username,
      password: `Demo#${1000 + index}`,
      enabled: true,
      granted: account.id === DEMO_SHARED_ACCOUNT.id ? [DEMO_SHARED_ACCOUNT.sharedWith] : [],
    })
    sessions.markLoggedIn(stored)
  }
  store.add({ ...DEMO_DISABLED_ACCOUNT, owner: 'admin', username: 'kovra_dy_backup', password: 'Demo#2000', enabled: false })
}
