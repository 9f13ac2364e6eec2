// Material links found in free text, in text order, each once, in normalised form.

const LINK = /https?:\/\/[^\s<>"'`，。；：！？、（）【】《》]+/gi
const TRAILING = /[),.;:!?，。；：！？、）】》"'\u2019\u201d]+$/

export function recognizeLinks(text: string): string[] {
  const links: string[] = []
  for (const match of text.matchAll(LINK)) {
    const candidate = match[0].replace(TRAILING, '')
    let normalised: string
    try {
      normalised = new URL(candidate).href
    } catch {
      continue
    }
    if (!links.includes(normalised)) links.push(normalised)
  }
  return links
}

/** What the task carries: the recognised links one per line, or the trimmed text when none. */
export function materialUrlText(text: string): string {
  const links = recognizeLinks(text)
  return links.length > 0 ? links.join('\n') : text.trim()
}

export interface IgnoredLine {
  /** 1-based line number. */
  number: number
  text: string
}

/**
 * The lines that hold text but no link. Once the text has links, only the links are sent, so these
 * lines are left out; without any link the text goes as it is and nothing is ignored.
 */
export function ignoredLinkLines(text: string): IgnoredLine[] {
  if (recognizeLinks(text).length === 0) return []
  return text.split(/\r?\n/).flatMap((line, index) => {
    const trimmed = line.trim()
    return trimmed && recognizeLinks(trimmed).length === 0 ? [{ number: index + 1, text: trimmed }] : []
  })
}
