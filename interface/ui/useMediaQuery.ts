// Whether a media query matches, kept current while the component lives.
import { onBeforeUnmount, ref, type Ref } from 'vue'

/** Below this width the layout is narrow: the rail moves to the bottom edge. */
export const NARROW_QUERY = '(max-width: 767.98px)'

export function useMediaQuery(query: string): Ref<boolean> {
  const list = typeof window !== 'undefined' && typeof window.matchMedia === 'function' ? window.matchMedia(query) : null
  const matches = ref(list?.matches ?? false)
  const update = (event: MediaQueryListEvent) => (matches.value = event.matches)
  list?.addEventListener('change', update)
  onBeforeUnmount(() => list?.removeEventListener('change', update))
  return matches
}
