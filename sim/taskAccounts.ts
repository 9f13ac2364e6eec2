// A new task may only name accounts that exist and that its caller can see: the operator any
// account, a user space its own and those shared with it.
import type { AccountStore } from './accountStore'
import type { Caller } from './state'
import type { AccountTarget, ValidationEntry } from './taskBodies'

export function unusableAccounts(store: AccountStore, caller: Caller, targets: readonly AccountTarget[]): ValidationEntry[] {
  const visible =
    caller.user.role === 'admin' ? store.all() : store.seenBy(caller.user.id).map(({ account }) => account)
  return targets.flatMap((target, index) =>
    visible.some((account) => account.platform === target.platform && account.id === target.account)
      ? []
      : [{ type: 'value_error', loc: ['body', 'account', index], msg: `账号 ${target.platform}:${target.account} 不存在或无权使用` }],
  )
}
