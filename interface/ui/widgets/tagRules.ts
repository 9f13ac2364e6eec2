// Rules of the tag field, kept apart from the component so they read as plain functions.

/** White space (line breaks included), the ASCII comma and the full-width comma. */
export const TAG_SEPARATOR = /[\s,，]/

export function digitsOnly(text: string): string {
  return text.replace(/\D/g, '')
}

/** With `numericOnly`, typed and pasted text keeps only digits and separators. */
export function filterTyped(text: string, numericOnly: boolean): string {
  return numericOnly ? text.replace(/[^\d\s,，]/g, '') : text
}

export interface TagRules {
  numericOnly: boolean
  maxTags?: number
}

/** Adds one part as a tag when the rules allow it; answers whether it was added. */
export function commitPart(tags: string[], part: string, rules: TagRules): boolean {
  let tag = part.trim()
  if (rules.numericOnly) tag = digitsOnly(tag)
  if (!tag || tags.includes(tag)) return false
  if (rules.maxTags !== undefined && tags.length >= rules.maxTags) return false
  tags.push(tag)
  return true
}

/** A list given from outside, as the field keeps it. */
export function normalizeTags(list: readonly string[], rules: TagRules): string[] {
  let tags = list.map((tag) => (rules.numericOnly ? digitsOnly(String(tag)) : String(tag)))
  tags = tags.filter((tag) => tag !== '')
  return rules.maxTags === undefined ? tags : tags.slice(0, Math.max(0, rules.maxTags))
}

export function splitParts(text: string): string[] {
  return text.split(TAG_SEPARATOR)
}
