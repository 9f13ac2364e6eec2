// State and key handling of `TagInput`: committing parts, paste, and two-step Backspace removal.
import { ref, watch, type Ref } from 'vue'
import { commitPart, filterTyped, normalizeTags, splitParts, TAG_SEPARATOR, type TagRules } from './tagRules'

export interface TagInputOptions {
  tags: () => string[]
  rules: () => TagRules
  emit: (tags: string[]) => void
}

export function useTagInput({ tags, rules, emit }: TagInputOptions) {
  const text: Ref<string> = ref('')
  /** Backspace in an empty field arms first and removes on the second press. */
  const armed = ref(false)

  function commit(parts: string[]): void {
    const next = [...tags()]
    let changed = false
    for (const part of parts) changed = commitPart(next, part, rules()) || changed
    if (changed) emit(next)
  }

  function onTyped(value: string): string {
    const filtered = filterTyped(value, rules().numericOnly)
    if (TAG_SEPARATOR.test(filtered)) {
      const parts = splitParts(filtered)
      const rest = parts.pop() ?? ''
      commit(parts)
      text.value = rest
    } else {
      text.value = filtered
    }
    return text.value
  }

  function commitTyped(): void {
    const typed = text.value
    text.value = ''
    if (typed.trim()) commit([typed])
  }

  /** Inserts pasted text at the caret, then commits every part of the whole result. */
  function onPaste(pasted: string, selectionStart: number, selectionEnd: number): void {
    const current = text.value
    const combined = current.slice(0, selectionStart) + filterTyped(pasted, rules().numericOnly) + current.slice(selectionEnd)
    const parts = splitParts(combined).filter((part) => part.trim() !== '')
    if (parts.length === 0) {
      text.value = combined
      return
    }
    text.value = ''
    commit(parts)
  }

  function onKey(key: string): 'handled' | 'default' {
    if (key === 'Backspace' && text.value === '') {
      const list = tags()
      if (list.length === 0) return 'default'
      if (armed.value) {
        armed.value = false
        emit(list.slice(0, -1))
      } else {
        armed.value = true
      }
      return 'handled'
    }
    armed.value = false
    if (key === 'Enter') {
      commitTyped()
      return 'handled'
    }
    return 'default'
  }

  function remove(index: number): void {
    const next = [...tags()]
    next.splice(index, 1)
    emit(next)
  }

  watch(
    [tags, rules],
    ([list]) => {
      if (list.length === 0) text.value = ''
      const normalized = normalizeTags(list, rules())
      if (JSON.stringify(normalized) !== JSON.stringify(list)) emit(normalized)
    },
    { immediate: true, deep: true },
  )

  return { text, armed, onTyped, onPaste, onKey, commitTyped, remove }
}
