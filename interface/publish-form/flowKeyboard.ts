// Tab cycling among the flow's text fields, and which pastes the flow may take.

const TEXT_FIELDS =
  'input:not([type]), input[type="text"], input[type="search"], input[type="number"], input[type="tel"], input[type="url"], input[type="email"], input[type="password"], textarea'

export function cyclingFields(root: HTMLElement): HTMLElement[] {
  return Array.from(root.querySelectorAll<HTMLElement>(TEXT_FIELDS)).filter((field) => {
    const input = field as HTMLInputElement
    return !input.disabled && input.type !== 'file' && input.type !== 'hidden' && field.getClientRects().length > 0
  })
}

/** The field Tab (or Shift+Tab) moves to, wrapping at both ends; null leaves Tab alone. */
export function nextField(fields: readonly HTMLElement[], current: Element | null, backwards: boolean): HTMLElement | null {
  if (fields.length === 0) return null
  const index = current ? fields.indexOf(current as HTMLElement) : -1
  if (index < 0) return backwards ? fields[fields.length - 1] : fields[0]
  return fields[(index + (backwards ? -1 : 1) + fields.length) % fields.length]
}

/** A paste into a text field or editable element belongs to that field. */
export function pasteTargetsText(target: EventTarget | null): boolean {
  const element = target as HTMLElement | null
  if (!element || typeof element.closest !== 'function') return false
  return Boolean(element.closest('input, textarea, [contenteditable=""], [contenteditable="true"]'))
}
