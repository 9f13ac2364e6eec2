// The board's search text and what it finds; account labels are read once, when search is first used.
import { computed, ref, shallowRef, type Ref } from 'vue'
import { useAccountsStore } from '@/accounts/store'
import type { TaskRecord } from '../taskRecord'
import { betweenFrames } from '../taskListReader'
import { isEmptyQuery, parseSearchQuery, prepareSearchTexts, searchTasks, type AccountLabelOf } from './taskSearch'

/** Tasks whose search text is built between two yields while the field waits for a first key. */
const PREPARE_STEP = 250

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

  const pause = betweenFrames()
  let preparing = false

  /** On focus: the search texts of a large list are built in short steps before the first key. */
  async function prepare(): Promise<void> {
    loadLabels()
    if (preparing) return
    preparing = true
    try {
      const list = tasks.value
      for (let start = 0; start < list.length && !text.value; start += PREPARE_STEP) {
        prepareSearchTexts(list.slice(start, start + PREPARE_STEP), labelOf)
        await pause()
      }
    } finally {
      preparing = false
    }
  }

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

  return { text, active, found, prepare, clear }
}
