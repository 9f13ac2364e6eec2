// Reads the full task list answer (thousands of tasks, megabytes of JSON) without holding the
// page's thread for a whole frame: the text is split into its array elements and parsed a slice
// at a time, yielding between slices, and an element whose text is the same as in the previous
// answer keeps the record parsed then. Unchanged tasks therefore keep their identity, which lets
// the merge see that nothing changed, and a reload that brings nothing new parses nothing.

import { SLICE_BUDGET_MS, betweenFrames, type Yield } from '@/core/betweenFrames'

const QUOTE = 34
const BACKSLASH = 92
const COMMA = 44
const OPEN = new Set([91, 123]) // [ {
const CLOSE = new Set([93, 125]) // ] }
const WHITESPACE = new Set([9, 10, 13, 32])

/** Characters scanned and elements parsed between two looks at the clock. */
const SCAN_STEP = 65536
const PARSE_STEP = 32

function notAList(): SyntaxError {
  return new SyntaxError('任务列表不是 JSON 数组')
}

export class TaskListReader {
  private lastText: string | null = null
  private lastValues: unknown[] = []
  private lastByText = new Map<string, unknown>()

  constructor(
    private readonly pause: Yield = betweenFrames(),
    private readonly budgetMs = SLICE_BUDGET_MS,
  ) {}

  /**
   * The elements of a JSON array text, in order. Throws a SyntaxError when the text is not JSON,
   * and answers a non-array JSON value as it is (the caller decides what that means).
   */
  async read(text: string): Promise<unknown> {
    if (text === this.lastText) return this.lastValues
    const start = firstNonBlank(text, 0)
    if (text.charCodeAt(start) !== 91) return JSON.parse(text)
    const clock = this.clock()
    const pieces = await this.split(text, start, clock)
    const byText = new Map<string, unknown>()
    const values: unknown[] = new Array(pieces.length)
    for (let index = 0; index < pieces.length; index += 1) {
      if (index % PARSE_STEP === 0) await clock()
      const piece = pieces[index]
      let value = byText.has(piece) ? byText.get(piece) : this.lastByText.get(piece)
      if (value === undefined) value = JSON.parse(piece)
      byText.set(piece, value)
      values[index] = value
    }
    this.lastText = text
    this.lastValues = values
    this.lastByText = byText
    return values
  }

  /** Answers a function that yields once the current slice has used its budget. */
  private clock(): () => Promise<void> {
    let sliceStart = performance.now()
    return async () => {
      if (performance.now() - sliceStart < this.budgetMs) return
      await this.pause()
      sliceStart = performance.now()
    }
  }

  /** The texts of the top-level elements of the array that starts at `open`. */
  private async split(text: string, open: number, clock: () => Promise<void>): Promise<string[]> {
    const pieces: string[] = []
    let depth = 0
    let pieceStart = open + 1
    let index = open
    let nextLook = index + SCAN_STEP
    for (; index < text.length; index += 1) {
      if (index >= nextLook) {
        await clock()
        nextLook = index + SCAN_STEP
      }
      const code = text.charCodeAt(index)
      if (code === QUOTE) {
        index = endOfString(text, index)
      } else if (OPEN.has(code)) {
        depth += 1
      } else if (CLOSE.has(code)) {
        depth -= 1
        if (depth === 0) break
      } else if (code === COMMA && depth === 1) {
        pieces.push(text.slice(pieceStart, index))
        pieceStart = index + 1
      }
    }
    if (depth !== 0 || firstNonBlank(text, index + 1) !== text.length) throw notAList()
    const last = text.slice(pieceStart, index)
    // An empty array has no element; `[1,]` has an empty one, which fails to parse below.
    if (pieces.length > 0 || firstNonBlank(last, 0) !== last.length) pieces.push(last)
    return pieces
  }
}

/** Index of the quote that closes the string opened at `open`. */
function endOfString(text: string, open: number): number {
  let index = open
  for (;;) {
    index = text.indexOf('"', index + 1)
    if (index < 0) throw notAList()
    let backslashes = 0
    while (text.charCodeAt(index - 1 - backslashes) === BACKSLASH) backslashes += 1
    if (backslashes % 2 === 0) return index
  }
}

function firstNonBlank(text: string, from: number): number {
  let index = from
  while (index < text.length && WHITESPACE.has(text.charCodeAt(index))) index += 1
  return index
}
