// The search follows fast typing at a bounded pace, never drops the last key, and clears at once.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { effectScope, nextTick, ref } from 'vue'
import { createPinia, setActivePinia } from 'pinia'
import type { TaskRecord } from '@/stores/tasks/taskRecord'
import { SEARCH_SPACING_MS, useTaskSearch } from './useTaskSearch'

const tasks = ref<TaskRecord[]>([
  { id: 1, title: 'alpha' },
  { id: 2, title: 'alpine' },
  { id: 3, title: 'beta' },
])

beforeEach(() => {
  vi.useFakeTimers()
  setActivePinia(createPinia())
})
afterEach(() => vi.useRealTimers())

describe('search pace', () => {
  it('searches at the first key, holds a burst back, and always searches for the last key', async () => {
    const scope = effectScope()
    const search = scope.run(() => useTaskSearch(tasks))!
    const shown = () => search.found.value.map((task) => task.id)

    // Keys 25 ms apart, as in a fast burst.
    const keys = ['a', 'al', 'alp', 'alph']
    const seen: number[][] = []
    for (const key of keys) {
      search.text.value = key
      await nextTick()
      seen.push(shown())
      await vi.advanceTimersByTimeAsync(25)
    }
    expect(seen[0]).toEqual([1, 2, 3]) // "a": every title holds it
    expect(seen[1]).toEqual([1, 2, 3]) // "al" held back
    await vi.advanceTimersByTimeAsync(SEARCH_SPACING_MS)
    expect(shown()).toEqual([1]) // "alph"

    await vi.advanceTimersByTimeAsync(SEARCH_SPACING_MS)
    search.text.value = 'alpine'
    await nextTick()
    expect(shown()).toEqual([2]) // after a pause, at once
    search.clear()
    await nextTick()
    expect(shown()).toEqual([1, 2, 3])
    scope.stop()
  })
})
