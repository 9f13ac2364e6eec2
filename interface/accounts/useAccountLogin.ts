// The automatic login of an account as the page follows it: the login dialog, the code it may
// ask for, cancelling, and the failure dialog with the fields of a new account kept for a retry.
import { computed, ref, shallowRef } from 'vue'
import { ApiError, errorMessageOf } from '@/core/request'
import { useToastStore } from '@/ui/toast'
import { accountKey, type AccountWriteRecord, type LoginStatusRecord } from '@/stores/accounts/accountRecord'
import { accountDetail } from './accountText'
import { useAccountsStore } from '@/stores/accounts/store'

/** The account a session concerns: platform and alias, and its owner when known. */
export interface AccountRef {
  platform: string
  id: string
  user_id?: string
}

export interface LoginFailure {
  account: AccountRef
  message: string
  kind: 'error' | 'cancelled'
}

export const CODE_LENGTH = 6

const sameAccount = (a: AccountRef | null, b: AccountRef | null) => a !== null && b !== null && accountKey(a) === accountKey(b)

export function useAccountLogin() {
  const accounts = useAccountsStore()
  const toast = useToastStore()

  /** The account the login dialog shows, or null when it is closed. */
  const loginAccount = shallowRef<AccountRef | null>(null)
  const codeAccount = shallowRef<AccountRef | null>(null)
  const code = ref('')
  const codeSubmitting = ref(false)
  const codeError = ref('')
  const cancelling = ref(false)
  /** Key of the account being added, and of one whose cancel was pressed meanwhile. */
  const addingKey = ref<string | null>(null)
  const cancelAskedKey = ref<string | null>(null)
  const failure = shallowRef<LoginFailure | null>(null)
  /** The fields of a new account, to fill the form in again after a failed login. */
  const keptCopy = shallowRef<AccountWriteRecord | null>(null)
  /**
   * The last login status handled per account. One change of a login reaches the page several
   * times (the realtime event, the answer to the code, the status read once an added account is
   * saved); only the first report of a change is announced.
   */
  const handledStatus = new Map<string, string>()

  // Only the length is checked: the shop decides what a code looks like.
  const canSubmitCode = computed(() => code.value.trim().length === CODE_LENGTH && !codeSubmitting.value)
  /** The code asked for the account of the open login dialog is typed in that dialog. */
  const codeInLoginDialog = computed(() => sameAccount(loginAccount.value, codeAccount.value))

  function refFor(status: LoginStatusRecord): AccountRef {
    const known = accounts.accountByKey(accountKey(status))
    return known ? { platform: known.platform, id: known.id, user_id: known.user_id } : { platform: status.platform, id: status.id }
  }

  function dropCodeRequest(): void {
    codeAccount.value = null
    code.value = ''
    codeError.value = ''
  }

  function askCode(account: AccountRef, error: string): void {
    codeAccount.value = account
    code.value = ''
    codeError.value = error
  }

  function showFailure(account: AccountRef, message: string, kind: LoginFailure['kind']): void {
    loginAccount.value = null
    dropCodeRequest()
    failure.value = { account, message, kind }
  }

  function handleLoginStatus(status: LoginStatusRecord): void {
    accounts.setLoginStatus(status)
    const account = refFor(status)
    const detail = accountDetail(account)
    const key = accountKey(status)
    const changed = handledStatus.get(key) !== status.status
    handledStatus.set(key, status.status)
    switch (status.status) {
      case 'running':
        loginAccount.value = account
        failure.value = null
        if (sameAccount(codeAccount.value, account)) dropCodeRequest()
        return
      case 'captcha_required':
        loginAccount.value = account
        failure.value = null
        askCode(account, status.captcha_error ?? '')
        // A wrong code asks again: its reason shows under the field, not as a second toast.
        if (changed) toast.show({ tone: 'warning', text: '需要输入验证码', detail })
        return
      case 'success':
        if (sameAccount(loginAccount.value, account)) loginAccount.value = null
        failure.value = null
        keptCopy.value = null
        if (sameAccount(codeAccount.value, account)) dropCodeRequest()
        if (changed) toast.show({ tone: 'success', text: '账号登录成功', detail })
        return
      case 'error':
        showFailure(account, status.message || '账号登录失败', 'error')
        return
      case 'cancelled':
        showFailure(account, status.message || '登录已取消', 'cancelled')
        return
    }
  }

  async function submitCode(): Promise<void> {
    const account = codeAccount.value
    if (!account || !canSubmitCode.value) return
    codeSubmitting.value = true
    codeError.value = ''
    try {
      const status = await accounts.submitLoginCaptcha(account.platform, account.id, code.value.trim(), account.user_id)
      // Dropped before the answer is handled, so a wrong code asks again with its reason.
      dropCodeRequest()
      handleLoginStatus(status)
      // An answer that ends the login or asks again speaks for itself (toast, failure dialog or the
      // reason under the field); only a login still going on needs to say the code went through.
      if (status.status === 'running') toast.show({ tone: 'default', text: '验证码已提交', detail: accountDetail(account) })
    } catch (caught) {
      codeError.value = errorMessageOf(caught, '验证码提交失败')
    } finally {
      codeSubmitting.value = false
    }
  }

  async function cancelLogin(): Promise<void> {
    const account = loginAccount.value
    if (!account || cancelling.value) return
    const key = accountKey(account)
    if (addingKey.value === key) cancelAskedKey.value = key
    cancelling.value = true
    try {
      handleLoginStatus(await accounts.cancelLogin(account.platform, account.id, account.user_id))
    } catch (caught) {
      if (cancelAskedKey.value === key) cancelAskedKey.value = null
      toast.show({ tone: 'danger', text: errorMessageOf(caught, '取消登录失败'), detail: accountDetail(account) })
    } finally {
      cancelling.value = false
    }
  }

  /** Accounts whose "重新登录" request is on its way. */
  const reloggingKeys = ref(new Set<string>())

  /** "重新登录" of a row: the login dialog follows it as it follows the login of a new account. */
  async function relogin(account: AccountRef): Promise<void> {
    const key = accountKey(account)
    if (reloggingKeys.value.has(key)) return
    reloggingKeys.value = new Set([...reloggingKeys.value, key])
    try {
      handleLoginStatus(await accounts.startLogin(account.platform, account.id, account.user_id))
    } catch (caught) {
      const unsupported = caught instanceof ApiError && (caught.status === 405 || caught.status === 501)
      const text = unsupported ? '当前服务端不支持重新登录' : errorMessageOf(caught, '重新登录失败')
      toast.show({ tone: 'danger', text, detail: accountDetail(account) })
    } finally {
      const next = new Set(reloggingKeys.value)
      next.delete(key)
      reloggingKeys.value = next
    }
  }

  /** "取消" of the failure dialog, and closing it: the kept fields go too. */
  function dismissFailure(): void {
    failure.value = null
    keptCopy.value = null
  }

  return {
    loginAccount,
    codeAccount,
    code,
    codeSubmitting,
    codeError,
    canSubmitCode,
    codeInLoginDialog,
    cancelling,
    addingKey,
    cancelAskedKey,
    failure,
    keptCopy,
    handleLoginStatus,
    showFailure,
    dropCodeRequest,
    submitCode,
    cancelLogin,
    relogin,
    reloggingKeys,
    dismissFailure,
  }
}

export type AccountLogin = ReturnType<typeof useAccountLogin>
