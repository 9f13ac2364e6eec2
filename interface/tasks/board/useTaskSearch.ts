// The board's search text and what it finds; account labels are read once, when search is first used.
import { computed, onScopeDispose, ref, watch, type Ref } from 'vue'
import { accountKey } from '@/stores/accounts/accountRecord'
import { useAccountsStore } from '@/stores/accounts/store'
import type { TaskRecord } from '@/stores/tasks/taskRecord'
import { betweenFrames } from '@/core/betweenFrames'
import { isEmptyQuery, parseSearchQuery, prepareSearchTexts, searchTasks, type AccountLabelOf } from './taskSearch'

/** Tasks whose search text is built between two yields while the field waits for a first key. */
const PREPARE_STEP = 250
/**
 * Shortest time between two searches of the list. Keys typed at a normal pace each search at once;
 * a fast burst searches at most this often, and its last key always does, so the list follows the
 * typing without redrawing its rows for every key.
 */
export const SEARCH_SPACING_MS = 120

export function useTaskSearch(tasks: Readonly<Ref<readonly TaskRecord[]>>) {
  const accounts = useAccountsStore()
  const text = ref('')
  /** Labels are a nicety: without them the alias still finds the account's tasks. */
  const labels = computed(() => accounts.labels)
  const loadLabels = accounts.wantLabels

  // The text the list was last searched for: it follows `text` at most every SEARCH_SPACING_MS.
  const applied = ref('')
  let appliedAt = -Infinity
  let timer: ReturnType<typeof setTimeout> | null = null
  function apply(): void {
    timer = null
    appliedAt = performance.now()
    applied.value = text.value
  }
  watch(text, (value) => {
    if (timer !== null) clearTimeout(timer)
    const wait = appliedAt + SEARCH_SPACING_MS - performance.now()
    // Clearing is never held back: Escape must bring the whole list back at once.
    if (wait <= 0 || !value.trim()) apply()
    else timer = setTimeout(apply, wait)
  })
  onScopeDispose(() => {
    if (timer !== null) clearTimeout(timer)
  })

  const query = computed(() => parseSearchQuery(applied.value))
  const active = computed(() => !isEmptyQuery(query.value))
  /** Reads the labels once per search, not once per task: each read of a ref is tracked. */
  function labelsOf(read: ReadonlyMap<string, string>): AccountLabelOf {
    return (task) => (read.size === 0 ? undefined : read.get(accountKey({ platform: task.platform ?? '', id: task.account ?? '' })))
  }
  const found = computed(() => searchTasks(tasks.value, query.value, labelsOf(labels.value)))

  const pause = betweenFrames()
  let preparing = false

  /** On focus: the search texts of a large list are built in short steps before the first key. */
  async function prepare(): Promise<void> {
    loadLabels()
    if (preparing) return
    preparing = true
    try {
      const list = tasks.value
      for (let start = 0; start < list.length && !applied.value; start += PREPARE_STEP) {
        prepareSearchTexts(list.slice(start, start + PREPARE_STEP), labelsOf(labels.value))
        await pause()
      }
    } finally {
      preparing = false
    }
  }

  function clear(): void {
    text.value = ''
  }

  return { text, active, found, prepare, clear }
}
