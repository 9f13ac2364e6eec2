// The platform code table: the only place that names the marketplaces.
export type PlatformCode = 'qn' | 'dy' | 'pdd'

export const platformCodes: readonly PlatformCode[] = ['qn', 'dy', 'pdd']

export const platformNames: Readonly<Record<PlatformCode, string>> = {
  qn: '淘宝',
  dy: '抖店',
  pdd: '拼多多',
}

/** Filters use this pseudo-code for "every platform". */
export const ALL_PLATFORMS = 'all'

export const platformOptions: ReadonlyArray<{ label: string; value: PlatformCode }> = platformCodes.map((code) => ({
  label: platformNames[code],
  value: code,
}))

/** Codes in the one order every screen lists platforms in; unknown codes keep their place after them. */
export function inPlatformOrder<T extends string>(codes: readonly T[]): T[] {
  const rank = (code: string) => {
    const at = (platformCodes as readonly string[]).indexOf(code)
    return at < 0 ? platformCodes.length : at
  }
  return codes
    .map((code, index) => ({ code, index }))
    .sort((a, b) => rank(a.code) - rank(b.code) || a.index - b.index)
    .map((entry) => entry.code)
}

export function isPlatformCode(code: unknown): code is PlatformCode {
  return typeof code === 'string' && Object.hasOwn(platformNames, code)
}

/** The name of a known code, the code itself for an unknown one, "-" when empty. */
export function platformLabel(code: string | null | undefined): string {
  if (!code) return '-'
  return isPlatformCode(code) ? platformNames[code] : code
}
