// Defensive readers for task fields: older tasks and other server versions send
// list fields as single texts and numbers where texts are expected.

/** A trimmed text, a finite number as text, or '' for anything else. */
export function textOf(value: unknown): string {
  if (typeof value === 'string') return value.trim()
  if (typeof value === 'number' && Number.isFinite(value)) return String(value)
  return ''
}

/** A list field as a list; a single non-blank text counts as a one-entry list. */
export function listOf(value: unknown): unknown[] {
  if (Array.isArray(value)) return value
  if (typeof value === 'string' && value.trim()) return [value]
  return []
}
