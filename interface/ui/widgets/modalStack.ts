// Open dialogs in opening order: Escape belongs to the topmost one only. Reactive, so what must
// stay visible above a dialog's backdrop (the toast) follows dialogs opening and closing.
import { shallowReactive } from 'vue'

const stack = shallowReactive<symbol[]>([])

export function pushModal(id: symbol): void {
  if (!stack.includes(id)) stack.push(id)
}

export function removeModal(id: symbol): void {
  const index = stack.indexOf(id)
  if (index >= 0) stack.splice(index, 1)
}

export function isTopModal(id: symbol): boolean {
  return stack[stack.length - 1] === id
}

/** Pages stand aside (pastes, Tab cycling) while any dialog is open. */
export function anyModalOpen(): boolean {
  return stack.length > 0
}
