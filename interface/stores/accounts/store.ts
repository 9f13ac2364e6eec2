// The client's mirror of the seller accounts and of the two live sessions the server runs
// per account: the automatic login (which may ask for a text-message code) and the shop workbench.
import { defineStore } from 'pinia'
import { computed, ref, shallowRef } from 'vue'
import { useBackendStore } from '@/core/backend'
import { settleWithLimit } from '@/core/limitedParallel'
import { UnreadableAnswerError, apiRequest, errorMessageOf, jsonPost, jsonPut, withQuery } from '@/core/request'
import {
  OPERATOR_SPACE,
  accountKey,
  accountOwner,
  accountsOf,
  isAccountRecord,
  type AccountRecord,
  type AccountValidationContext,
  type AccountWriteRecord,
  type LoginStatusRecord,
  type WorkbenchStatusRecord,
} from './accountRecord'

/** Status requests in flight at once during a reload or a workbench poll round. */
export const STATUS_REQUEST_LIMIT = 4

/**
 * Bound of creating an enabled account. The server answers only once the account's first login
 * has ended, and a login waits up to two minutes for its text-message code; nothing comes back
 * meanwhile, so the bound covers that wait with room to spare.
 */
export const ACCOUNT_ADD_TIMEOUT_MS = 180000

/** What an account list load says when the answer is no list of accounts. */
export const ACCOUNT_LIST_UNREADABLE = '账号列表'

const ignore = () => undefined

function accountPath(platform: string, id: string, rest = ''): string {
  return `/accounts/${encodeURIComponent(platform)}/${encodeURIComponent(id)}${rest}`
}

/** `user_id` goes along only when an owner is given. */
function ownerQuery(owner: string | undefined): Record<string, string | undefined> {
  return { user_id: owner || undefined }
}

export const useAccountsStore = defineStore('accounts', () => {
  const backend = useBackendStore()

  // Replaced as a whole on every change, never edited in place.
  const accounts = shallowRef<AccountRecord[]>([])
  const workbenchSessions = ref<Record<string, boolean>>({})
  const loginSessions = ref<Record<string, LoginStatusRecord>>({})
  const loading = ref(false)
  const error = ref<string | null>(null)
  /** Some load has succeeded: `accounts` is the server's list, not the empty start. */
  const listLoaded = ref(false)
  /**
   * Each account's label by key, for the screens that name accounts by alias (board, workbench):
   * filled by every load and, on a screen's first ask, by one read of the whole list.
   */
  const labels = shallowRef<ReadonlyMap<string, string>>(new Map())
  let labelsAsked = false

  function keepLabels(listed: readonly AccountRecord[]): void {
    let changed = false
    const next = new Map(labels.value)
    const seen = new Set<string>()
    for (const account of listed) {
      const key = accountKey(account)
      // Shared copies repeat a key: the first row, the owner's, names it.
      if (seen.has(key)) continue
      seen.add(key)
      const label = account.label?.trim() ?? ''
      if ((next.get(key) ?? '') === label) continue
      if (label) next.set(key, label)
      else next.delete(key)
      changed = true
    }
    if (changed) labels.value = next
  }

  /** The label of an account, or '' when it has none or it is not known yet. */
  function labelOf(platform: string | undefined, id: string | undefined): string {
    return labels.value.get(accountKey({ platform: platform ?? '', id: id ?? '' })) ?? ''
  }

  /** Labels are a nicety: a failed read leaves the aliases alone and is tried again on the next ask. */
  function wantLabels(): void {
    if (labelsAsked) return
    labelsAsked = true
    readAccountLabels().catch(() => (labelsAsked = false))
  }

  const accountsByKey = computed(() => {
    const byKey = new Map<string, AccountRecord>()
    // The first row of a key wins, as lists show them in the server's order.
    for (const account of accounts.value) if (!byKey.has(accountKey(account))) byKey.set(accountKey(account), account)
    return byKey
  })

  function accountByKey(key: string): AccountRecord | undefined {
    return accountsByKey.value.get(key)
  }

  function accountsOfPlatform(platform: string): AccountRecord[] {
    return accounts.value.filter((account) => account.platform === platform)
  }

  /** Bumped by every load, so only the answer of the newest one is kept. */
  let loadGeneration = 0

  async function loadAccounts(platform?: string, includeDisabled?: boolean, userId?: string): Promise<AccountRecord[]> {
    const generation = ++loadGeneration
    loading.value = true
    error.value = null
    try {
      const path = withQuery('/accounts', {
        platform: platform || undefined,
        include_disabled: includeDisabled ? 'true' : undefined,
        user_id: userId || undefined,
      })
      const loaded = accountsOf(await apiRequest<unknown>(path))
      if (!loaded) throw new UnreadableAnswerError(ACCOUNT_LIST_UNREADABLE)
      if (generation === loadGeneration) {
        accounts.value = loaded
        listLoaded.value = true
      }
      keepLabels(loaded)
      return loaded
    } catch (caught) {
      if (generation === loadGeneration) error.value = errorMessageOf(caught, '加载账号失败')
      throw caught
    } finally {
      if (generation === loadGeneration) loading.value = false
    }
  }

  /** The labels of every account, read without touching the list a page shows. */
  async function readAccountLabels(): Promise<void> {
    const listed = accountsOf(await apiRequest<unknown>(withQuery('/accounts', { include_disabled: 'true' })))
    if (!listed) throw new UnreadableAnswerError(ACCOUNT_LIST_UNREADABLE)
    keepLabels(listed)
  }

  /** After a change the whole list comes back; the change itself has succeeded either way. */
  function reloadAll(): Promise<void> {
    return loadAccounts(undefined, true).then(ignore, ignore)
  }

  async function saveAccount(record: AccountWriteRecord): Promise<AccountRecord> {
    const bound = record.enabled ? { timeoutMs: ACCOUNT_ADD_TIMEOUT_MS, totalTimeoutMs: ACCOUNT_ADD_TIMEOUT_MS } : {}
    const created = await apiRequest<unknown>('/accounts', { ...jsonPost(record), ...bound })
    if (!isAccountRecord(created)) throw new UnreadableAnswerError('新账号')
    await reloadAll()
    return created
  }

  async function validateAccount(record: AccountWriteRecord, context: AccountValidationContext = {}): Promise<void> {
    const path = withQuery('/accounts/validate', {
      user_id: context.userId || undefined,
      current_platform: context.currentPlatform || undefined,
      current_account_id: context.currentAccountId || undefined,
    })
    await apiRequest(path, jsonPost(record))
  }

  async function updateAccount(platform: string, id: string, record: AccountWriteRecord, owner?: string): Promise<AccountRecord> {
    const answer = await apiRequest<AccountRecord>(withQuery(accountPath(platform, id), ownerQuery(owner)), jsonPut(record))
    await reloadAll()
    return answer
  }

  async function deleteAccount(platform: string, id: string, owner?: string): Promise<void> {
    await apiRequest(withQuery(accountPath(platform, id), ownerQuery(owner)), { method: 'DELETE' })
    // Without an owner the server deleted in the caller's own space, so only that row goes.
    const ownSpace = (account: AccountRecord) => (backend.isAdmin ? accountOwner(account) === OPERATOR_SPACE : !account.is_authorized_copy)
    const removed = (account: AccountRecord) =>
      account.platform === platform && account.id === id && (owner ? accountOwner(account) === owner : ownSpace(account))
    accounts.value = accounts.value.filter((account) => !removed(account))
  }

  async function saveAccountAuthorizations(platform: string, id: string, userIds: string[], owner?: string): Promise<void> {
    await apiRequest(withQuery(accountPath(platform, id, '/authorizations'), ownerQuery(owner)), jsonPost({ user_ids: userIds }))
    await reloadAll()
  }

  function setWorkbenchStatus(status: WorkbenchStatusRecord): void {
    workbenchSessions.value = { ...workbenchSessions.value, [accountKey(status)]: status.running === true }
  }

  function setLoginStatus(status: LoginStatusRecord): void {
    loginSessions.value = { ...loginSessions.value, [accountKey(status)]: status }
  }

  async function storedWorkbench(request: Promise<WorkbenchStatusRecord>): Promise<WorkbenchStatusRecord> {
    const status = await request
    setWorkbenchStatus(status)
    return status
  }

  async function storedLogin(request: Promise<LoginStatusRecord>): Promise<LoginStatusRecord> {
    const status = await request
    setLoginStatus(status)
    return status
  }

  // Login and workbench sessions are named by platform and alias; `owner` tells the server
  // which space's account is meant when one alias exists in several spaces.
  function openWorkbench(platform: string, id: string, interrupt = false, owner?: string): Promise<WorkbenchStatusRecord> {
    const path = withQuery(accountPath(platform, id, '/workbench'), { interrupt: interrupt ? 'true' : undefined, ...ownerQuery(owner) })
    return storedWorkbench(apiRequest(path, { method: 'POST' }))
  }

  function closeWorkbench(platform: string, id: string, owner?: string): Promise<WorkbenchStatusRecord> {
    return storedWorkbench(apiRequest(withQuery(accountPath(platform, id, '/workbench'), ownerQuery(owner)), { method: 'DELETE' }))
  }

  function loadWorkbenchStatus(platform: string, id: string, owner?: string): Promise<WorkbenchStatusRecord> {
    return storedWorkbench(apiRequest(withQuery(accountPath(platform, id, '/workbench'), ownerQuery(owner))))
  }

  function loadLoginStatus(platform: string, id: string, owner?: string): Promise<LoginStatusRecord> {
    return storedLogin(apiRequest(withQuery(accountPath(platform, id, '/login'), ownerQuery(owner))))
  }

  /** Logs an existing account in again; what follows arrives as login events. */
  function startLogin(platform: string, id: string, owner?: string): Promise<LoginStatusRecord> {
    return storedLogin(apiRequest(withQuery(accountPath(platform, id, '/login'), ownerQuery(owner)), jsonPost({})))
  }

  function submitLoginCaptcha(platform: string, id: string, code: string, owner?: string): Promise<LoginStatusRecord> {
    return storedLogin(apiRequest(withQuery(accountPath(platform, id, '/login/captcha'), ownerQuery(owner)), jsonPost({ code })))
  }

  function cancelLogin(platform: string, id: string, owner?: string): Promise<LoginStatusRecord> {
    return storedLogin(apiRequest(withQuery(accountPath(platform, id, '/login'), ownerQuery(owner)), { method: 'DELETE' }))
  }

  let workbenchRound: Promise<void> | null = null

  /** One status request per account, a few at a time; a round asked for while one runs joins it. */
  function refreshWorkbenchStatuses(): Promise<void> {
    if (!backend.isAdmin) return Promise.resolve()
    if (workbenchRound) return workbenchRound
    const listed = accounts.value
    workbenchRound = settleWithLimit(listed, STATUS_REQUEST_LIMIT, (account) =>
      loadWorkbenchStatus(account.platform, account.id, account.user_id),
    ).then(ignore, ignore)
    void workbenchRound.finally(() => (workbenchRound = null))
    return workbenchRound
  }

  function refreshLoginStatuses(): Promise<void> {
    return settleWithLimit(accounts.value, STATUS_REQUEST_LIMIT, (account) =>
      loadLoginStatus(account.platform, account.id, account.user_id),
    ).then(ignore)
  }

  let reloading: Promise<void> | null = null
  let reloadWanted = false

  /**
   * Accounts of every platform with disabled ones, then (operators) every workbench status, then
   * every login status; failures are ignored and the last data stays. Reloads asked for while one
   * runs cause exactly one more.
   */
  function reload(): Promise<void> {
    if (reloading) {
      reloadWanted = true
      return reloading
    }
    reloading = (async () => {
      try {
        do {
          reloadWanted = false
          await loadAccounts(undefined, true).catch(ignore)
          await refreshWorkbenchStatuses()
          await refreshLoginStatuses()
        } while (reloadWanted)
      } finally {
        reloading = null
      }
    })()
    return reloading
  }

  return {
    accounts,
    workbenchSessions,
    loginSessions,
    loading,
    error,
    listLoaded,
    labels,
    labelOf,
    wantLabels,
    accountByKey,
    accountsOfPlatform,
    loadAccounts,
    reload,
    refreshWorkbenchStatuses,
    saveAccount,
    validateAccount,
    updateAccount,
    deleteAccount,
    saveAccountAuthorizations,
    openWorkbench,
    closeWorkbench,
    loadWorkbenchStatus,
    loadLoginStatus,
    startLogin,
    submitLoginCaptcha,
    cancelLogin,
    setWorkbenchStatus,
    setLoginStatus,
  }
})
