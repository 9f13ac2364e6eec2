// The board's search: which tasks a typed query finds, by id, title, account and merchant code.
import type { TaskRecord } from '@/stores/tasks/taskRecord'
import { textOf } from './fieldReaders'
import { taskItemIds } from './rowText'

/** Longer queries are cut: nobody types more, and a pasted page must not slow every keystroke. */
export const SEARCH_MAX_LENGTH = 200
const MAX_TOKENS = 8

/** The label an operator gave the task's account, when the accounts are known. */
export type AccountLabelOf = (task: TaskRecord) => string | undefined

/** One typed word, read once per query rather than once per task. */
export interface SearchToken {
  /** Lower-cased, as typed. */
  text: string
  /** Without a trailing "#": merchant codes are kept without theirs, so "abc#" finds "ABC#". */
  bare: string
  /** The digits of a word that is a number ("12" or "#12"), else null. */
  digits: string | null
  /** "#12": the id only, not any field holding 12. */
  idOnly: boolean
}

export interface SearchQuery {
  /** Every one must be found in the task. */
  tokens: SearchToken[]
  /** The query read as a task id ("123" or "#123"), for putting that task first. */
  id: number | null
}

/** Width-folded (full-width digits and letters), lower-cased, so "ＡＢＣ" finds "abc". */
function fold(text: string): string {
  return text.normalize('NFKC').toLowerCase()
}

export function parseSearchQuery(raw: string): SearchQuery {
  const text = fold(raw.slice(0, SEARCH_MAX_LENGTH)).trim()
  const tokens = text
    .split(/[\s,，、]+/)
    .filter(Boolean)
    .slice(0, MAX_TOKENS)
    .map((word): SearchToken => {
      const number = /^(#*)(\d+)$/.exec(word)
      return { text: word, bare: word.replace(/#+$/, ''), digits: number ? number[2] : null, idOnly: Boolean(number?.[1]) }
    })
  const idMatch = /^#?(\d{1,15})$/.exec(text)
  return { tokens, id: idMatch ? Number(idMatch[1]) : null }
}

export function isEmptyQuery(query: SearchQuery): boolean {
  return query.tokens.length === 0
}

// Records are replaced, never changed in place, so the text of a record can be kept with it.
const haystacks = new WeakMap<TaskRecord, { text: string; label: string }>()

function haystackOf(task: TaskRecord, labelOf: AccountLabelOf): string {
  const label = labelOf(task) ?? ''
  const cached = haystacks.get(task)
  // The label lives outside the record, so a label read later is seen here.
  if (cached !== undefined && cached.label === label) return cached.text
  // Everything the row's title may show (title, item ids, address), but not the "任务 N" stand-in,
  // whose digits would let "12" find task 312 through a field that only repeats its id.
  const fields = [`#${task.id}`, textOf(task.title), taskItemIds(task).join(' '), textOf(task.url), textOf(task.account)]
  const text = fold([...fields, textOf(task.merchant_code).replace(/#/g, ' '), label].join('\n'))
  haystacks.set(task, { text, label })
  return text
}

/** Builds the search texts of these tasks ahead of the first keystroke. */
export function prepareSearchTexts(tasks: readonly TaskRecord[], labelOf: AccountLabelOf): void {
  for (const task of tasks) haystackOf(task, labelOf)
}

export function matchesSearch(task: TaskRecord, query: SearchQuery, labelOf: AccountLabelOf): boolean {
  const text = haystackOf(task, labelOf)
  for (const token of query.tokens) if (!matchesToken(text, token)) return false
  return true
}

/** Digits find a task whose id starts with them ("12" finds #12 and #120, not #312) or any field holding them. */
function matchesToken(text: string, token: SearchToken): boolean {
  if (token.digits === null) return text.includes(token.text) || text.includes(token.bare)
  return text.startsWith(`#${token.digits}`) || (!token.idOnly && text.indexOf(token.digits, text.indexOf('\n')) >= 0)
}

/** The tasks the query finds, in the order they came, with the task whose id was typed first. */
export function searchTasks<T extends TaskRecord>(tasks: readonly T[], query: SearchQuery, labelOf: AccountLabelOf): readonly T[] {
  if (isEmptyQuery(query)) return tasks
  const found = tasks.filter((task) => matchesSearch(task, query, labelOf))
  const exact = query.id === null ? -1 : found.findIndex((task) => task.id === query.id)
  if (exact <= 0) return found
  return [found[exact], ...found.slice(0, exact), ...found.slice(exact + 1)]
}
