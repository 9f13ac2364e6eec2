// What the host's server search answers, read with bounds: only http addresses of this machine
// or its private networks, each once, at most a screenful.
export interface FoundServer {
  baseUrl: string
  /** The name and version the server gives for itself, once read; empty when it did not say. */
  name: string
  version: string
}

/** More than this many answers is not a search result but a fault: the rest is left out. */
export const FOUND_SERVER_LIMIT = 64
const ADDRESS = /^http:\/\/(\d{1,3})\.(\d{1,3})\.(\d{1,3})\.(\d{1,3}):(\d{1,5})$/

/** The server addresses in the host's answer, in its order; anything else is left out. */
export function foundAddresses(answer: unknown): string[] {
  if (!Array.isArray(answer)) return []
  const addresses: string[] = []
  for (const entry of answer.slice(0, FOUND_SERVER_LIMIT * 4)) {
    const address = (entry as { base_url?: unknown } | null)?.base_url
    if (typeof address !== 'string') continue
    const parts = ADDRESS.exec(address)
    if (!parts) continue
    const numbers = parts.slice(1).map(Number)
    if (numbers.slice(0, 4).some((part) => part > 255) || numbers[4] > 65535) continue
    if (!addresses.includes(address)) addresses.push(address)
    if (addresses.length === FOUND_SERVER_LIMIT) break
  }
  return addresses
}

/** A name or version as shown: text only, one line, cut to a sane length. */
export function shownServerText(value: unknown, limit = 40): string {
  if (typeof value !== 'string') return ''
  // Control characters (line breaks, escapes) become blanks: what a server says is shown on one line.
  const line = [...value]
    .map((char) => (char < ' ' || char === '\u007f' ? ' ' : char))
    .join('')
    .replace(/ +/g, ' ')
    .trim()
  return [...line].length > limit ? `${[...line].slice(0, limit).join('')}…` : line
}
