// The sharing dialog (operators): which user spaces may use an account besides its owner.
import { computed, ref, shallowRef } from 'vue'
import { apiRequest, errorMessageOf } from '@/core/request'
import { useToastStore } from '@/ui/toast'
import { accountOwner, type AccountRecord } from '@/stores/accounts/accountRecord'
import { accountDetail } from './accountText'
import { useAccountsStore } from '@/stores/accounts/store'

export interface ShareableSpace {
  id: string
  display_name?: string
  status?: string
}

function spacesOf(answer: unknown): ShareableSpace[] {
  const users = (answer as { users?: unknown } | null)?.users
  if (!Array.isArray(users)) return []
  return users.filter((user): user is ShareableSpace => typeof user === 'object' && user !== null && typeof user.id === 'string')
}

export function useAccountSharing() {
  const accounts = useAccountsStore()
  const toast = useToastStore()

  const account = shallowRef<AccountRecord | null>(null)
  const spaces = ref<ShareableSpace[]>([])
  const chosen = ref<string[]>([])
  const loading = ref(false)
  const saving = ref(false)
  const error = ref('')
  /** A newer opening makes the user list of an older one useless. */
  let openings = 0

  const open = computed(() => account.value !== null)

  async function openFor(target: AccountRecord): Promise<void> {
    const opening = ++openings
    account.value = target
    chosen.value = (target.authorized_users ?? []).filter((user) => user.kind === 'granted').map((user) => user.user_id)
    spaces.value = []
    error.value = ''
    saving.value = false
    loading.value = true
    try {
      const owner = accountOwner(target)
      const listed = spacesOf(await apiRequest('/admin/users'))
      if (opening !== openings) return
      spaces.value = listed.filter((space) => space.id !== owner && space.status !== 'disabled')
    } catch (caught) {
      if (opening === openings) error.value = errorMessageOf(caught, '授权用户加载失败')
    } finally {
      if (opening === openings) loading.value = false
    }
  }

  function toggle(userId: string): void {
    chosen.value = chosen.value.includes(userId) ? chosen.value.filter((id) => id !== userId) : [...chosen.value, userId]
  }

  function close(): void {
    openings += 1
    account.value = null
    loading.value = false
  }

  async function save(): Promise<void> {
    const target = account.value
    if (!target || saving.value || loading.value) return
    saving.value = true
    error.value = ''
    try {
      await accounts.saveAccountAuthorizations(target.platform, target.id, chosen.value, target.user_id)
      toast.show({ tone: 'success', text: '授权用户已保存', detail: accountDetail(target) })
      close()
    } catch (caught) {
      error.value = errorMessageOf(caught, '授权用户保存失败')
    } finally {
      saving.value = false
    }
  }

  return { account, open, spaces, chosen, loading, saving, error, openFor, toggle, close, save }
}
