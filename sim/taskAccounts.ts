// A task may only name accounts that exist and that its user space can use: the operator's
// space any account, a user space its own and those shared with it.
import { OPERATOR_SPACE, type AccountStore, type SimAccount } from './accountStore'
import type { Caller, SimState } from './state'
import type { AccountTarget, ValidationEntry } from './taskBodies'

export const ACCOUNT_AUTHORIZATION_REQUIRED = 'ACCOUNT_AUTHORIZATION_REQUIRED'

function usableBy(store: AccountStore, space: string): readonly SimAccount[] {
  return space === OPERATOR_SPACE ? store.all() : store.seenBy(space).map(({ account }) => account)
}

function unusable(target: AccountTarget, loc: Array<string | number>): ValidationEntry {
  return { type: 'value_error', loc, msg: `账号 ${target.platform}:${target.account} 不存在或无权使用` }
}

const named = (target: AccountTarget) => (account: SimAccount) => account.platform === target.platform && account.id === target.account

export function unusableAccounts(store: AccountStore, caller: Caller, targets: readonly AccountTarget[]): ValidationEntry[] {
  const space = caller.user.role === 'admin' ? OPERATOR_SPACE : caller.user.id
  const visible = usableBy(store, space)
  return targets.flatMap((target, index) => (visible.some(named(target)) ? [] : [unusable(target, ['body', 'account', index])]))
}

export interface AccountRefusal {
  status: number
  detail: unknown
}

/**
 * Why an edited task may not publish through `target`, or null when it may. The task's own user
 * space decides, not the caller's: the operator moving a user's task to an account that space
 * cannot use is told which account to share with whom.
 */
export function editedAccountRefusal(
  state: SimState,
  store: AccountStore,
  caller: Caller,
  taskSpace: string,
  target: AccountTarget,
): AccountRefusal | null {
  const space = taskSpace || OPERATOR_SPACE
  if (usableBy(store, space).some(named(target))) return null
  const existing = store.all().filter(named(target))
  if (caller.user.role !== 'admin' || existing.length === 0) {
    return { status: 422, detail: [unusable(target, ['body', 'account'])] }
  }
  // One alias may live in several spaces; the operator's own comes first.
  const account = existing.find((row) => row.owner === OPERATOR_SPACE) ?? existing[0]
  const nameOf = (userId: string) => state.users.get(userId)?.name ?? userId
  return {
    status: 403,
    detail: {
      code: ACCOUNT_AUTHORIZATION_REQUIRED,
      message: `账号 ${account.id} 尚未授权给用户空间 ${nameOf(space)}。`,
      account: {
        id: account.id,
        platform: account.platform,
        // The operator's own space is named here, unlike in account records, so it can be shared from.
        user_id: account.owner,
        user_display_name: nameOf(account.owner),
        authorized_user_ids: [...account.granted],
      },
      target_user: { id: space, display_name: nameOf(space) },
    },
  }
}
