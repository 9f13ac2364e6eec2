// Tracks an element's content width.
import { onBeforeUnmount, onMounted, ref, type Ref } from 'vue'

export function useElementWidth(target: Ref<HTMLElement | null>): Ref<number> {
  const width = ref(0)
  let observer: ResizeObserver | null = null
  onMounted(() => {
    const element = target.value
    if (!element) return
    width.value = element.getBoundingClientRect().width
    if (typeof ResizeObserver === 'undefined') return
    observer = new ResizeObserver((entries) => {
      const entry = entries[entries.length - 1]
      if (entry) width.value = entry.contentRect.width
    })
    observer.observe(element)
  })
  onBeforeUnmount(() => observer?.disconnect())
  return width
}
