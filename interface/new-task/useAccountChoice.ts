// Accounts of the flow and the publishing defaults that follow the chosen account.
import { computed, reactive, ref, shallowRef, watch } from 'vue'
import { apiRequest, errorMessageOf } from '@/core/request'
import { useBackendStore } from '@/core/backend'
import { normalizeShippingTime, normalizeSizes, DEFAULT_SIZES } from '@/publish-form/sizeRules'
import {
  defaultsCacheKey,
  resolveLocalDefaults,
  serverDefaultsOf,
  type ItemFields,
  type PublishItemConfig,
} from '@/publish-form/publishDefaults'
import { useAccountSource, type FlowAccount } from './flowAccounts'
import type { NewTaskForm, TaskKind } from '@/publish-form/taskForm'

export function useAccountChoice(form: NewTaskForm, kind: TaskKind) {
  const backend = useBackendStore()
  const source = useAccountSource()
  const accounts = shallowRef<FlowAccount[]>([])
  const loaded = ref(false)
  const loading = ref(false)
  const error = ref('')
  let inFlight: Promise<void> | null = null

  const config = shallowRef<PublishItemConfig | null>(null)
  /** Server item defaults by `<user id>:<platform>:<id>`; reactive so the premium rule follows. */
  const itemDefaults = reactive(new Map<string, ItemFields>())
  const appliedKey = ref('')
  /** Bumped by every run of the defaults; an answer for an older run is dropped. */
  let defaultsRun = 0

  function loadAccounts(force = false): Promise<void> {
    if (inFlight) return inFlight
    if (!force && loaded.value) return Promise.resolve()
    loading.value = true
    error.value = ''
    inFlight = (async () => {
      try {
        const list = await source.loadAll()
        accounts.value = Array.isArray(list) ? list : []
        loaded.value = true
      } catch (caught) {
        error.value = errorMessageOf(caught, '加载账号失败')
      } finally {
        loading.value = false
        inFlight = null
      }
    })()
    return inFlight
  }

  const visible = computed(() =>
    accounts.value.filter(
      (account) => (form.platform === 'all' || account.platform === form.platform) && backend.customerPlatformEnabled(account.platform),
    ),
  )
  const visibleKeys = computed(() => visible.value.map(source.key))
  watch(visibleKeys, (keys) => {
    const kept = form.account.filter((key) => keys.includes(key))
    if (kept.length !== form.account.length) form.account = kept
  })

  function accountByKey(key: string): FlowAccount | undefined {
    return accounts.value.find((account) => source.key(account) === key)
  }

  const singleAccount = computed(() => (form.account.length === 1 ? accountByKey(form.account[0]) : undefined))

  async function fetchItemDefaults(account: FlowAccount): Promise<ItemFields | undefined> {
    const cacheKey = defaultsCacheKey(account)
    const query = new URLSearchParams({ platform: account.platform, account_id: account.id })
    if (backend.isAdmin && account.user_id) query.set('user_id', account.user_id)
    try {
      const answer = await apiRequest<{ item_defaults?: ItemFields }>(`/config/publish-settings?${query}`)
      if (!answer?.item_defaults) return undefined
      itemDefaults.set(cacheKey, answer.item_defaults)
      return answer.item_defaults
    } catch {
      return itemDefaults.get(cacheKey)
    }
  }

  /** Reads the configuration and, for one account, writes its shipping time and sizes. */
  async function runDefaults(force: boolean, account: FlowAccount | undefined = singleAccount.value): Promise<void> {
    if (kind !== 'publish-item') return
    const run = ++defaultsRun
    try {
      const answer = await apiRequest<{ config?: PublishItemConfig }>('/config/publish-item')
      if (run !== defaultsRun) return
      config.value = answer?.config ?? {}
      const colors = config.value.colors
      if (Array.isArray(colors) && colors.length > 0 && form.colors.length === 0) form.colors = colors.map(String)
      if (!account) {
        if (force) {
          form.shipping_time = ''
          form.sizes = []
        }
        appliedKey.value = ''
        return
      }
      const fromServer = await fetchItemDefaults(account)
      // A newer selection or reset has started its own run meanwhile: this answer is stale.
      if (run !== defaultsRun) return
      const defaults = fromServer ? serverDefaultsOf(fromServer) : resolveLocalDefaults(config.value, account.platform, account.id)
      if (defaults.shipping_time && (force || shippingUntouched())) form.shipping_time = normalizeShippingTime(defaults.shipping_time)
      if (defaults.sizes.length > 0 && (force || form.sizes.length === 0)) form.sizes = normalizeSizes(defaults.sizes)
      else if (force) form.sizes = [...DEFAULT_SIZES]
      appliedKey.value = `${account.platform.trim()}:${account.id.trim()}`
    } catch {
      // Defaults are a convenience; the form stays as it is.
    }
  }

  /** A fresh form holds the fallback of 15 days, which an account's own default replaces. */
  function shippingUntouched(): boolean {
    return !form.shipping_time.trim() || form.shipping_time === '15'
  }

  function afterSelectionChange(): void {
    const single = singleAccount.value
    const singleKey = single ? `${single.platform.trim()}:${single.id.trim()}` : ''
    if (appliedKey.value && appliedKey.value !== singleKey) {
      form.shipping_time = '15'
      form.sizes = []
      appliedKey.value = ''
    }
    const untouched = shippingUntouched() && form.colors.length === 0 && form.sizes.length === 0
    if (form.account.length > 0 && untouched) void runDefaults(false, single)
    else defaultsRun += 1
  }

  function toggleAccount(account: FlowAccount): void {
    const key = source.key(account)
    const chosen = form.account.includes(key)
    if (kind === 'publish-content') {
      form.account = chosen ? [] : [key]
      return
    }
    form.account = chosen ? form.account.filter((entry) => entry !== key) : [...form.account, key]
    if (!chosen) void fetchItemDefaults(account)
    afterSelectionChange()
  }

  const allVisibleChosen = computed(() => visibleKeys.value.length > 0 && visibleKeys.value.every((key) => form.account.includes(key)))

  function toggleAll(): void {
    if (kind !== 'publish-item' || visibleKeys.value.length === 0) return
    form.account = allVisibleChosen.value
      ? form.account.filter((key) => !visibleKeys.value.includes(key))
      : [...form.account, ...visibleKeys.value.filter((key) => !form.account.includes(key))]
    for (const key of form.account) {
      const account = accountByKey(key)
      if (account) void fetchItemDefaults(account)
    }
    afterSelectionChange()
  }

  /** Every selected account has premium SKU on, by its server defaults or the local resolution. */
  const premium = computed(() => {
    const current = config.value
    if (!current || form.account.length === 0) return false
    return form.account.every((key) => {
      const account = accountByKey(key)
      if (!account) return false
      const stored = itemDefaults.get(defaultsCacheKey(account))
      return stored ? stored.enable_premium_sku === true : resolveLocalDefaults(current, account.platform, account.id).enable_premium_sku
    })
  })

  function resetChoice(): void {
    form.account = []
    appliedKey.value = ''
  }

  return {
    accounts,
    visible,
    loaded,
    loading,
    error,
    config,
    appliedKey,
    allVisibleChosen,
    premium,
    accountKey: source.key,
    loadAccounts,
    runDefaults,
    toggleAccount,
    toggleAll,
    resetChoice,
  }
}
