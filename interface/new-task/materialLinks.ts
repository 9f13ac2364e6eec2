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
