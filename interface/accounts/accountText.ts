// Texts the accounts page builds from an account.
import { platformLabel } from '@/ui/widgets/platforms'
import type { LoginStatusRecord } from '@/stores/accounts/accountRecord'

/** "{platform name} / {alias}": the detail of every account toast and the dialogs' subtitle. */
export function accountDetail(account: { platform: string; id: string } | null | undefined): string {
  return account ? `${platformLabel(account.platform)} / ${account.id}` : ''
}

export interface LoginState {
  text: string
  tone: 'default' | 'success' | 'warning' | 'danger'
  /** The row offers "重新登录": the login ended without a valid session, or none is known. */
  canRelogin: boolean
}

/** What a row says of its account's login, from the last status the page has heard; nothing for a disabled account. */
export function loginState(status: LoginStatusRecord | undefined, enabled: boolean): LoginState | null {
  if (!enabled) return null
  switch (status?.status) {
    case 'success':
      return { text: '登录有效', tone: 'success', canRelogin: true }
    case 'running':
      return { text: '登录中', tone: 'default', canRelogin: false }
    case 'captcha_required':
      return { text: '等待验证码', tone: 'warning', canRelogin: false }
    case 'error':
      return { text: '登录失败', tone: 'danger', canRelogin: true }
    case 'cancelled':
      return { text: '未登录', tone: 'warning', canRelogin: true }
    default:
      return { text: '登录状态未知', tone: 'default', canRelogin: true }
  }
}
