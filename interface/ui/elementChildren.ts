// Whether a teleport target of the layout holds any element. CSS `:empty` cannot say so: the
// anchors Vue leaves in a teleport target are text nodes, which one engine counts as content and
// another does not.
import { onBeforeUnmount, onMounted, ref, type Ref } from 'vue'

/** True while some element sits inside `slot()` (found under `root`, which is watched). */
export function useSlotFilled(root: Ref<HTMLElement | null>, slot: (root: HTMLElement) => Element | null): Ref<boolean> {
  const filled = ref(false)
  let observer: MutationObserver | null = null
  const check = () => {
    const target = root.value ? slot(root.value) : null
    filled.value = (target?.childElementCount ?? 0) > 0
  }
  onMounted(() => {
    if (!root.value) return
    observer = new MutationObserver(check)
    observer.observe(root.value, { childList: true, subtree: true })
    check()
  })
  onBeforeUnmount(() => observer?.disconnect())
  return filled
}
