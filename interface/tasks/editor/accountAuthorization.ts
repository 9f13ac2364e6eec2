// The server's refusal of an account the task's user space may not use, as the editor reads it.
// Anything not shaped exactly so is an ordinary failure.
import { ApiError } from '@/core/request'

export const ACCOUNT_AUTHORIZATION_REQUIRED = 'ACCOUNT_AUTHORIZATION_REQUIRED'
export const AUTHORIZATION_FALLBACK_MESSAGE = '账号尚未授权给该用户空间。'

export interface AccountAuthorizationDetail {
  message: string
  account: {
    id: string
    platform: string
    user_id: string
    user_display_name?: string
    authorized_user_ids: string[]
  }
  target_user: { id: string; display_name?: string }
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value)
}

function filled(value: unknown): value is string {
  return typeof value === 'string' && value.trim() !== ''
}

function optionalText(value: unknown): string | undefined {
  return filled(value) ? value : undefined
}

export function accountAuthorizationOf(error: unknown): AccountAuthorizationDetail | null {
  if (!(error instanceof ApiError) || !isRecord(error.detail)) return null
  const { code, account, target_user: target, message } = error.detail
  if (code !== ACCOUNT_AUTHORIZATION_REQUIRED || !isRecord(account) || !isRecord(target)) return null
  if (!filled(account.id) || !filled(account.platform) || !filled(account.user_id) || !filled(target.id)) return null
  const granted = Array.isArray(account.authorized_user_ids) ? account.authorized_user_ids.filter(filled) : []
  return {
    message: filled(message) ? message : AUTHORIZATION_FALLBACK_MESSAGE,
    account: {
      id: account.id,
      platform: account.platform,
      user_id: account.user_id,
      user_display_name: optionalText(account.user_display_name),
      authorized_user_ids: granted,
    },
    target_user: { id: target.id, display_name: optionalText(target.display_name) },
  }
}

/** The spaces the account is to be shared with: those it has, plus the task's. */
export function sharedUserIdsWith(detail: AccountAuthorizationDetail): string[] {
  return [...new Set([...detail.account.authorized_user_ids, detail.target_user.id])]
}

/** A failure of the authorization or the second save, as the dialog shows it. */
export function authorizationFailureText(error: unknown): string {
  const message = error instanceof Error ? error.message.trim() : ''
  if (message) return message
  if (typeof error === 'string' && error.trim()) return error
  return '操作失败，请稍后重试。'
}
