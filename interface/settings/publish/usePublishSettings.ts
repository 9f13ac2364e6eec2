// Per-account publish settings: accounts of the chosen platform, their item defaults and content
// rules on the server, and the platform's local pricing rule. Only the newest load may apply its
// answer; a switch of platform or account first saves pending edits and stays put when that fails.
import { computed, onBeforeUnmount, ref } from 'vue'
import { useAccountsStore } from '@/stores/accounts/store'
import type { AccountRecord } from '@/stores/accounts/accountRecord'
import { useBackendStore } from '@/core/backend'
import { apiRequest, errorMessageOf, jsonPut, withQuery } from '@/core/request'
import { readPlatformPricing } from '@/publish-form/publishDefaults'
import { useToastStore } from '@/ui/toast'
import { useSnapshot } from '../useSnapshot'
import {
  contentRulesOf,
  itemFormOf,
  itemWireOf,
  publishAccountKey,
  writePlatformPricing,
  type ContentRules,
  type ItemDefaultsForm,
  type PricingRule,
} from './publishForm'

export type PublishPlatform = 'qn' | 'pdd' | 'dy'
export type PublishSettingType = 'item' | 'content' | 'platform-pricing'

interface AccountPublishSettings {
  item_defaults?: Record<string, unknown>
  content_rules?: Record<string, unknown>
}

export function usePublishSettings() {
  const backend = useBackendStore()
  const accountsStore = useAccountsStore()
  const toast = useToastStore()

  const platform = ref<PublishPlatform>('qn')
  const type = ref<PublishSettingType>('item')
  const selectedKeys = ref<Record<string, string>>({})
  const accounts = ref<AccountRecord[]>([])
  const loading = ref(false)
  const saving = ref(false)
  const itemForm = ref<ItemDefaultsForm>(itemFormOf(null))
  const contentRules = ref<ContentRules>(contentRulesOf(null))
  const pricing = ref<PricingRule>(readPlatformPricing(localStorage, 'qn'))
  const errorDialog = ref({ open: false, title: '发布设置操作失败', text: '' })
  let loadCounter = 0

  const item = useSnapshot(() => itemForm.value)
  const content = useSnapshot(() => contentRules.value)
  const pricingSnapshot = useSnapshot(() => pricing.value)

  const platformAccounts = computed(() => accounts.value.filter((account) => account.platform === platform.value))
  const selectedAccount = computed(
    () =>
      platformAccounts.value.find((account) => publishAccountKey(account) === selectedKeys.value[platform.value]) ??
      platformAccounts.value[0] ??
      null,
  )
  const supported = computed(() => !(platform.value === 'dy' && type.value === 'content'))
  const dirty = computed(() => !loading.value && (item.dirty.value || content.dirty.value || pricingSnapshot.dirty.value))

  function showError(title: string, failure: unknown): void {
    errorDialog.value = { open: true, title, text: errorMessageOf(failure, '未知错误') }
  }

  function query(): Record<string, string | undefined> {
    const account = selectedAccount.value
    return { platform: platform.value, account_id: account?.id, user_id: backend.isAdmin ? account?.user_id || undefined : undefined }
  }

  function readPricing(): void {
    pricing.value = readPlatformPricing(localStorage, platform.value)
    pricingSnapshot.take()
  }

  async function loadSettings(): Promise<void> {
    const load = ++loadCounter
    loading.value = true
    try {
      const answer = await apiRequest<AccountPublishSettings>(withQuery('/config/publish-settings', query()))
      if (load !== loadCounter) return
      itemForm.value = itemFormOf(answer?.item_defaults)
      contentRules.value = contentRulesOf(answer?.content_rules)
      item.take()
      content.take()
      readPricing()
    } catch (failure) {
      if (load === loadCounter) showError('发布设置加载失败', failure)
    } finally {
      if (load === loadCounter) loading.value = false
    }
  }

  function ensureAccountSelection(): void {
    const keys = platformAccounts.value.map(publishAccountKey)
    if (!keys.includes(selectedKeys.value[platform.value] ?? ''))
      selectedKeys.value = { ...selectedKeys.value, [platform.value]: keys[0] ?? '' }
  }

  async function reload(): Promise<void> {
    try {
      accounts.value = await accountsStore.loadAccounts(undefined, true)
    } catch (failure) {
      accounts.value = []
      showError('发布账号加载失败', failure)
    }
    ensureAccountSelection()
    await loadSettings()
  }

  /** Sends what changed; answers whether everything is saved. */
  async function save(withToast: boolean): Promise<boolean> {
    if (saving.value || loading.value) return false
    const itemChanged = item.dirty.value
    const contentChanged = content.dirty.value
    const pricingChanged = pricingSnapshot.dirty.value
    if (!itemChanged && !contentChanged && !pricingChanged) return true
    if ((itemChanged || contentChanged) && !selectedAccount.value) {
      showError('发布设置保存失败', '请先选择一个发布账号。')
      return false
    }
    saving.value = true
    try {
      if (pricingChanged) {
        pricing.value = writePlatformPricing(localStorage, platform.value, pricing.value)
        pricingSnapshot.take()
      }
      const path = withQuery('/config/publish-settings/account', query())
      if (contentChanged) {
        const rules = { ...contentRules.value, topic_keyword: contentRules.value.topic_keyword.trim() }
        const answer = await apiRequest<AccountPublishSettings>(path, jsonPut({ content_rules: rules }))
        contentRules.value = contentRulesOf(answer?.content_rules)
        content.take()
      }
      if (itemChanged) {
        const answer = await apiRequest<AccountPublishSettings>(path, jsonPut({ item_defaults: itemWireOf(itemForm.value) }))
        itemForm.value = itemFormOf(answer?.item_defaults)
        item.take()
      }
      if (withToast) toast.show({ tone: 'success', text: '发布设置已保存', detail: '后续执行和重试会读取这份最新设置。', duration: 1400 })
      return true
    } catch (failure) {
      showError('发布设置保存失败', failure)
      return false
    } finally {
      saving.value = false
    }
  }

  async function choosePlatform(next: PublishPlatform): Promise<void> {
    if (next === platform.value) return
    if (dirty.value && !(await save(false))) return
    platform.value = next
    ensureAccountSelection()
    readPricing()
    await loadSettings()
  }

  async function chooseAccount(account: AccountRecord): Promise<void> {
    const key = publishAccountKey(account)
    if (selectedAccount.value && publishAccountKey(selectedAccount.value) === key) return
    if (dirty.value && !(await save(false))) return
    selectedKeys.value = { ...selectedKeys.value, [platform.value]: key }
    await loadSettings()
  }

  async function flipItem(
    field: 'save_as_draft' | 'put_in_warehouse' | 'enable_premium_sku' | 'enable_size_level_spec_code',
  ): Promise<void> {
    itemForm.value[field] = !itemForm.value[field]
    if (!(await save(true))) itemForm.value[field] = !itemForm.value[field]
  }

  async function flipContent(field: 'publish_seed_after_item' | 'publish_search_after_item' | 'detect_duplicate_video'): Promise<void> {
    contentRules.value[field] = !contentRules.value[field]
    if (!(await save(true))) contentRules.value[field] = !contentRules.value[field]
  }

  /** The pricing switch is local: written at once, never to the server. */
  function flipPricing(): void {
    const flipped = { ...pricing.value, multi_account_price_decrement_enabled: !pricing.value.multi_account_price_decrement_enabled }
    const written = writePlatformPricing(localStorage, platform.value, flipped)
    pricing.value = { ...pricing.value, multi_account_price_decrement_enabled: written.multi_account_price_decrement_enabled }
    // The flag is saved; a typed amount stays pending.
    const before = pricingSnapshot.snapshot.value ? (JSON.parse(pricingSnapshot.snapshot.value) as PricingRule) : written
    pricingSnapshot.snapshot.value = JSON.stringify({
      ...before,
      multi_account_price_decrement_enabled: written.multi_account_price_decrement_enabled,
    })
  }

  onBeforeUnmount(() => void ++loadCounter)

  return {
    platform,
    type,
    accounts,
    platformAccounts,
    selectedAccount,
    supported,
    loading,
    saving,
    dirty,
    itemForm,
    contentRules,
    pricing,
    errorDialog,
    reload,
    loadSettings,
    ensureAccountSelection,
    readPricing,
    save,
    choosePlatform,
    chooseAccount,
    flipItem,
    flipContent,
    flipPricing,
  }
}
