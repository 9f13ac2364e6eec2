// Rules about accounts that need no server: who uses an account, the duplicate check
// before saving, and the platform a new account starts on.
import { ALL_PLATFORMS } from '@/ui/widgets/platforms'
import {
  OPERATOR_SPACE,
  accountOwner,
  type AccountRecord,
  type AccountUserKind,
  type AccountWriteRecord,
} from '@/stores/accounts/accountRecord'

export const OPERATOR_NAME = '管理员'

export interface AccountUser {
  userId: string
  name: string
  kind: AccountUserKind | (string & {})
}

/** The owner first, then the granted spaces; nobody listed twice. */
export function usersOfAccount(account: AccountRecord): AccountUser[] {
  const users: AccountUser[] = [
    {
      userId: accountOwner(account),
      name: account.user_display_name || account.user_id || OPERATOR_NAME,
      kind: 'owner',
    },
  ]
  for (const entry of account.authorized_users ?? []) {
    const userId = entry.user_id
    if (typeof userId !== 'string') continue
    const listed = (kind: string) => users.some((user) => user.userId === userId && user.kind === kind)
    if (listed(entry.kind)) continue
    if (entry.kind === 'owner' && users.some((user) => user.userId === userId)) continue
    users.push({ userId, name: entry.display_name || userId, kind: entry.kind })
  }
  return users
}

export function usersSummary(users: readonly AccountUser[]): string {
  return users.map((user) => `${user.kind === 'owner' ? '所属' : '授权'}：${user.name}`).join('，')
}

/** The users worth a badge: the operator's own space goes without saying. */
export function userBadges(users: readonly AccountUser[]): AccountUser[] {
  return users.filter((user) => user.userId !== OPERATOR_SPACE && user.name !== OPERATOR_NAME)
}

export const DUPLICATE_ALIAS = '同平台下已存在这个账号别名。'
export const DUPLICATE_USERNAME = '同平台下已存在这个登录账号。'

/** The space a record being saved will belong to, or null when it cannot be told. */
export function ownerForSave(accounts: readonly AccountRecord[], editing: AccountRecord | null, isAdmin: boolean): string | null {
  if (editing?.user_id) return editing.user_id
  if (isAdmin) return OPERATOR_SPACE
  // A shared copy carries another space's id: only the caller's own rows tell its space.
  return accounts.find((account) => account.user_id && !account.is_authorized_copy)?.user_id ?? null
}

function isSameAccount(account: AccountRecord, editing: AccountRecord): boolean {
  if (account.platform !== editing.platform || account.id !== editing.id) return false
  if (account.user_id || editing.user_id) return account.user_id === editing.user_id
  return true
}

/** The message that stops a save, or null when the record collides with nothing. */
export function duplicateAccountMessage(
  record: Pick<AccountWriteRecord, 'id' | 'platform' | 'username'>,
  accounts: readonly AccountRecord[],
  editing: AccountRecord | null,
  isAdmin: boolean,
): string | null {
  const owner = ownerForSave(accounts, editing, isAdmin)
  const alias = record.id.trim()
  const username = record.username.trim()
  const rivals = accounts.filter(
    (account) =>
      account.platform === record.platform &&
      (owner === null || accountOwner(account) === owner) &&
      !(editing && isSameAccount(account, editing)),
  )
  if (rivals.some((account) => account.id.trim() === alias)) return DUPLICATE_ALIAS
  if (username && rivals.some((account) => (account.username ?? '').trim() === username)) return DUPLICATE_USERNAME
  return null
}

export function defaultAccountPlatform<P extends string>(filter: string, enabledPlatforms: readonly P[]): P | 'qn' {
  if (filter !== ALL_PLATFORMS && (enabledPlatforms as readonly string[]).includes(filter)) return filter as P
  return enabledPlatforms[0] ?? 'qn'
}
