// The seller account as the server sends it, and the records of its two live sessions.
import type { PlatformCode } from '@/ui/widgets/platforms'

export type AccountUserKind = 'owner' | 'granted'

export interface AccountUserEntry {
  user_id: string
  display_name?: string
  kind: AccountUserKind | (string & {})
}

export interface AccountRecord {
  /** The alias: unique per platform and user space; tasks name their account by it. */
  id: string
  platform: PlatformCode | (string & {})
  /** Shown by the new-task flow instead of the alias when set. */
  label?: string
  username?: string
  /** Absent on shared copies: the server never sends a shop password into another space. */
  password?: string
  enabled?: boolean
  /** Owning user space; empty for the operator's own space. */
  user_id?: string
  user_display_name?: string
  authorized_users?: AccountUserEntry[]
  /** A copy shared into another user space: it cannot be edited, shared or deleted there. */
  is_authorized_copy?: boolean
}

/** Body of creating, validating and updating an account. */
export interface AccountWriteRecord {
  id: string
  platform: string
  username: string
  password: string
  enabled: boolean
}

export type LoginStatus = 'running' | 'captcha_required' | 'success' | 'error' | 'cancelled'

export interface LoginStatusRecord {
  platform: string
  id: string
  status: LoginStatus | (string & {})
  message?: string
  captcha_error?: string
}

export interface WorkbenchStatusRecord {
  platform: string
  id: string
  /** The workbench is open. */
  running: boolean
  /** A task is using the account, so the workbench was not opened. */
  blocked?: boolean
  task?: { id?: number; title?: string } | null
}

/** The edited account's owner, platform and alias, sent along a validation. */
export interface AccountValidationContext {
  userId?: string
  currentPlatform?: string
  currentAccountId?: string
}

/** The operator's own space, which accounts name with an empty `user_id`. */
export const OPERATOR_SPACE = 'admin'

export function accountKey(account: { platform: string; id: string }): string {
  return `${account.platform}:${account.id}`
}

/** The space an account belongs to: its `user_id`, or the operator's when empty. */
export function accountOwner(account: Pick<AccountRecord, 'user_id'>): string {
  return account.user_id || OPERATOR_SPACE
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value)
}

export function isAccountRecord(value: unknown): value is AccountRecord {
  return isRecord(value) && typeof value.id === 'string' && typeof value.platform === 'string'
}

/**
 * The accounts of a list answer, or null when the answer is no list; entries without a text
 * alias and platform are dropped.
 */
export function accountsOf(answer: unknown): AccountRecord[] | null {
  if (!Array.isArray(answer)) return null
  return answer.filter(isAccountRecord)
}

export function isLoginStatusRecord(value: unknown): value is LoginStatusRecord {
  return isRecord(value) && typeof value.status === 'string' && typeof value.platform === 'string' && typeof value.id === 'string'
}

export function isWorkbenchStatusRecord(value: unknown): value is WorkbenchStatusRecord {
  return isRecord(value) && typeof value.running === 'boolean' && typeof value.platform === 'string' && typeof value.id === 'string'
}
