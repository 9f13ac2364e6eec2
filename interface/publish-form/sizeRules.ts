// Size and shipping-time rules shared by the new-task flow, the task editor and the publish settings.

export const STANDARD_SIZES = ['XS', 'S', 'M', 'L', 'XL', '2XL', '3XL', '4XL'] as const
export const ONE_SIZE = '均码'
export const DEFAULT_SIZES: readonly string[] = ['S', 'M', 'L']

/** "均码" alone wins; otherwise standard sizes in standard order, then the others as first seen. */
export function normalizeSizes(sizes: readonly string[]): string[] {
  if (sizes.includes(ONE_SIZE)) return [ONE_SIZE]
  const standard = STANDARD_SIZES.filter((size) => sizes.includes(size))
  const others: string[] = []
  for (const size of sizes) {
    if (!(STANDARD_SIZES as readonly string[]).includes(size) && !others.includes(size)) others.push(size)
  }
  return [...standard, ...others]
}

export function toggleSize(sizes: readonly string[], size: string): string[] {
  if (size === ONE_SIZE) return sizes.includes(ONE_SIZE) ? [] : [ONE_SIZE]
  const without = sizes.filter((entry) => entry !== ONE_SIZE)
  return normalizeSizes(without.includes(size) ? without.filter((entry) => entry !== size) : [...without, size])
}

/** The size buttons: the eight standard sizes, then any other chosen size except "均码". */
export function sizeButtons(chosen: readonly string[]): string[] {
  const extra = normalizeSizes(chosen).filter((size) => size !== ONE_SIZE && !(STANDARD_SIZES as readonly string[]).includes(size))
  return [...STANDARD_SIZES, ...extra]
}

/** Digits only; 24 and 48 hours stay, any other number becomes a pre-sale day count of 3..15. */
export function normalizeShippingTime(value: unknown): string {
  const digits = String(value ?? '').replace(/\D/g, '')
  if (!digits) return ''
  const number = Number(digits)
  if (number === 24 || number === 48) return String(number)
  return String(Math.min(15, Math.max(3, number)))
}

/** While the pre-sale day field is typed in: digits only, never above 15, empty stays empty. */
export function typedPresaleDays(value: string): string {
  const digits = value.replace(/\D/g, '')
  return digits ? String(Math.min(15, Number(digits))) : ''
}
