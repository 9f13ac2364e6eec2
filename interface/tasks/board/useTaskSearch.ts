// The board's search text and what it finds; account labels are read once, when search is first used.
import { computed, ref, shallowRef, type Ref } from 'vue'
import { useAccountsStore } from '@/accounts/store'
import type { TaskRecord } from '../taskRecord'
import { isEmptyQuery, parseSearchQuery, searchTasks, type AccountLabelOf } from './taskSearch'

export function useTaskSearch(tasks: Readonly<Ref<readonly TaskRecord[]>>) {
  const accounts = useAccountsStore()
  const text = ref('')
  const labels = shallowRef<ReadonlyMap<string, string>>(new Map())
  let labelsAsked = false

  const query = computed(() => parseSearchQuery(text.value))
  const active = computed(() => !isEmptyQuery(query.value))
  const labelOf: AccountLabelOf = (task) =>
    labels.value.size === 0 ? undefined : labels.value.get(`${task.platform ?? ''}:${task.account ?? ''}`)
  const found = computed(() => searchTasks(tasks.value, query.value, labelOf))

  /** Labels are a nicety: without them the alias still finds the account's tasks. */
  function loadLabels(): void {
    if (labelsAsked) return
    labelsAsked = true
    accounts.readAccountLabels().then(
      (read) => (labels.value = read),
      () => (labelsAsked = false),
    )
  }

  function clear(): void {
    text.value = ''
  }

  return { text, active, found, loadLabels, clear }
}
