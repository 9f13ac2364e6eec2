// The user spaces the operator can configure one by one.
import { ref } from 'vue'
import { apiRequest } from '@/core/request'
import { errorText } from '@/ui/widgets/loaders'

export interface UserSpaceEntry {
  id: string
  display_name?: string
  status?: string
}

export function useUserSpaceList() {
  const users = ref<UserSpaceEntry[]>([])
  const loading = ref(false)
  const error = ref('')

  async function load(): Promise<void> {
    loading.value = true
    try {
      const answer = await apiRequest<{ users?: unknown }>('/admin/users')
      const list = Array.isArray(answer?.users) ? answer.users : []
      users.value = list.filter((user): user is UserSpaceEntry => typeof (user as UserSpaceEntry)?.id === 'string')
      error.value = ''
    } catch (failure) {
      error.value = `用户空间加载失败：${errorText(failure)}`
    } finally {
      loading.value = false
    }
  }

  return { users, loading, error, load }
}
