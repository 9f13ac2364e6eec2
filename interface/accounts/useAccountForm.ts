// The add/edit form: opening, the checks before saving, and the save itself. Adding an enabled
// account hands over to the login dialog at once, before the server has answered.
import { computed, reactive, ref, shallowRef, type Ref } from 'vue'
import { useBackendStore } from '@/core/backend'
import { errorMessageOf } from '@/core/request'
import { useToastStore } from '@/ui/toast'
import { accountKey, type AccountRecord, type AccountWriteRecord } from '@/stores/accounts/accountRecord'
import { defaultAccountPlatform, duplicateAccountMessage } from './accountRules'
import { accountDetail } from './accountText'
import type { AccountLogin } from './useAccountLogin'
import { useAccountsStore } from '@/stores/accounts/store'

export const NO_PLATFORM_TO_ADD = '当前没有可添加的平台'

export type AccountFormFields = AccountWriteRecord

const ignore = () => undefined

export function useAccountForm(login: AccountLogin, filter: Ref<string>) {
  const accounts = useAccountsStore()
  const backend = useBackendStore()
  const toast = useToastStore()

  const open = ref(false)
  const editing = shallowRef<AccountRecord | null>(null)
  const fields = reactive<AccountFormFields>({ id: '', platform: 'qn', username: '', password: '', enabled: true })
  const error = ref('')
  const passwordShown = ref(false)
  const saving = ref(false)
  /** The account the last save added, for the list to show it; null once shown. */
  const added = shallowRef<AccountRecord | null>(null)

  const defaultPlatform = () => defaultAccountPlatform(filter.value, backend.customerEnabledPlatforms)
  const canAdd = computed(() => backend.customerEnabledPlatforms.length > 0)
  /** A user space keeps the alias of an existing account; only the operator renames. */
  const aliasLocked = computed(() => editing.value !== null && !backend.isAdmin)

  function fill(values: AccountFormFields, account: AccountRecord | null): void {
    Object.assign(fields, values)
    editing.value = account
    error.value = ''
    passwordShown.value = false
    open.value = true
  }

  /** Closes the form without touching the kept copy. */
  function reset(): void {
    open.value = false
    editing.value = null
    Object.assign(fields, { id: '', platform: 'qn', username: '', password: '', enabled: true })
    error.value = ''
    passwordShown.value = false
  }

  function openAdd(): void {
    if (!canAdd.value) {
      toast.show({ tone: 'warning', text: NO_PLATFORM_TO_ADD })
      return
    }
    login.failure.value = null
    fill({ id: '', platform: defaultPlatform(), username: '', password: '', enabled: true }, null)
  }

  function openEdit(account: AccountRecord): void {
    fill(
      {
        id: account.id,
        platform: account.platform,
        username: account.username ?? '',
        password: account.password ?? '',
        enabled: account.enabled !== false,
      },
      account,
    )
  }

  /** "重新填写": the form again, as a new account with the fields that were kept, or the failed account's own. */
  function refill(): void {
    const kept = login.keptCopy.value
    const failed = login.failure.value?.account
    login.failure.value = null
    if (kept) {
      fill({ ...kept }, null)
      return
    }
    // The login of an existing account failed: its own form, to mend the password.
    const existing =
      failed && accounts.accounts.find((account) => accountKey(account) === accountKey(failed) && !account.is_authorized_copy)
    if (existing) openEdit(existing)
  }

  function close(): void {
    login.keptCopy.value = null
    reset()
  }

  /** A new account's platform that is no longer enabled moves to the default one. */
  function followEnabledPlatforms(): void {
    if (open.value && !editing.value && !(backend.customerEnabledPlatforms as readonly string[]).includes(fields.platform)) {
      fields.platform = defaultPlatform()
    }
  }

  async function save(): Promise<void> {
    if (saving.value) return
    saving.value = true
    error.value = ''
    const edited = editing.value
    const record: AccountWriteRecord = {
      id: fields.id.trim(),
      platform: fields.platform,
      username: fields.username.trim(),
      password: fields.password,
      enabled: fields.enabled,
    }
    const detail = accountDetail(record)
    let loginOpenedFor: string | null = null
    try {
      const duplicate = duplicateAccountMessage(record, accounts.accounts, edited, backend.isAdmin)
      if (duplicate) throw new Error(duplicate)
      await accounts.validateAccount(
        record,
        edited ? { userId: edited.user_id, currentPlatform: edited.platform, currentAccountId: edited.id } : {},
      )
      if (edited) {
        await accounts.updateAccount(edited.platform, edited.id, record, edited.user_id)
        toast.show({ tone: 'success', text: '账号已保存', detail })
      } else {
        if (record.enabled) {
          // The login starts on the server as the account is created: follow it from now on.
          login.keptCopy.value = { ...record }
          reset()
          loginOpenedFor = accountKey(record)
          login.addingKey.value = loginOpenedFor
          login.failure.value = null
          login.loginAccount.value = { platform: record.platform, id: record.id }
        }
        const created = await accounts.saveAccount(record)
        toast.show({ tone: 'success', text: '账号已添加', detail })
        added.value = created
        if (record.enabled) {
          const status = await accounts.loadLoginStatus(created.platform, created.id, created.user_id).catch(ignore)
          if (status) login.handleLoginStatus(status)
        }
      }
      const loginStillOpen =
        loginOpenedFor !== null && login.loginAccount.value !== null && accountKey(login.loginAccount.value) === loginOpenedFor
      if (!loginStillOpen) {
        login.keptCopy.value = null
        reset()
      }
    } catch (caught) {
      if (loginOpenedFor !== null) {
        const cancelled = login.cancelAskedKey.value === loginOpenedFor
        login.showFailure(
          { platform: record.platform, id: record.id },
          cancelled ? '登录已取消' : errorMessageOf(caught, '账号保存失败'),
          cancelled ? 'cancelled' : 'error',
        )
      } else {
        error.value = errorMessageOf(caught, '账号保存失败')
        toast.show({ tone: 'danger', text: error.value, detail })
      }
    } finally {
      saving.value = false
      if (loginOpenedFor !== null && login.cancelAskedKey.value === loginOpenedFor) login.cancelAskedKey.value = null
      if (login.addingKey.value === loginOpenedFor) login.addingKey.value = null
    }
  }

  return {
    added,
    open,
    editing,
    fields,
    error,
    passwordShown,
    saving,
    canAdd,
    aliasLocked,
    openAdd,
    openEdit,
    refill,
    close,
    followEnabledPlatforms,
    save,
  }
}

export type AccountForm = ReturnType<typeof useAccountForm>
