// The board's search: which tasks a typed query finds, by id, title, account and merchant code.
import type { TaskRecord } from '../taskRecord'
import { textOf } from './fieldReaders'
import { taskDisplayTitle } from './rowText'

/** Longer queries are cut: nobody types more, and a pasted page must not slow every keystroke. */
export const SEARCH_MAX_LENGTH = 200
const MAX_TOKENS = 8

/** The label an operator gave the task's account, when the accounts are known. */
export type AccountLabelOf = (task: TaskRecord) => string | undefined

export interface SearchQuery {
  /** Lower-cased words; every one must be found in the task. */
  tokens: string[]
  /** The query read as a task id ("123" or "#123"), for putting that task first. */
  id: number | null
}

/** Width-folded (full-width digits and letters), lower-cased, so "ＡＢＣ" finds "abc". */
function fold(text: string): string {
  return text.normalize('NFKC').toLowerCase()
}

export function parseSearchQuery(raw: string): SearchQuery {
  const text = fold(raw.slice(0, SEARCH_MAX_LENGTH)).trim()
  const tokens = text.split(/[\s,，、]+/).filter(Boolean).slice(0, MAX_TOKENS)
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
  const merchantCodes = textOf(task.merchant_code).replace(/#/g, ' ')
  const text = fold([`#${task.id}`, textOf(task.title), taskDisplayTitle(task), textOf(task.account), merchantCodes, label].join('\n'))
  haystacks.set(task, { text, label })
  return text
}

/** Builds the search texts of these tasks ahead of the first keystroke. */
export function prepareSearchTexts(tasks: readonly TaskRecord[], labelOf: AccountLabelOf): void {
  for (const task of tasks) haystackOf(task, labelOf)
}

export function matchesSearch(task: TaskRecord, query: SearchQuery, labelOf: AccountLabelOf): boolean {
  if (isEmptyQuery(query)) return true
  const text = haystackOf(task, labelOf)
  return query.tokens.every((token) => matchesToken(text, token))
}

/** Digits find a task whose id starts with them ("12" finds #12 and #120, not #312) or any field holding them. */
function matchesToken(text: string, token: string): boolean {
  const bare = token.replace(/^#+/, '')
  if (!bare) return true
  // Merchant codes are kept without their "#", so "abc#" finds the code "ABC#".
  if (!/^\d+$/.test(bare)) return text.includes(token) || text.includes(token.replace(/#+$/, ''))
  return text.startsWith(`#${bare}`) || (!token.startsWith('#') && text.indexOf(bare, text.indexOf('\n')) >= 0)
}

/** The tasks the query finds, in the order they came, with the task whose id was typed first. */
export function searchTasks<T extends TaskRecord>(tasks: readonly T[], query: SearchQuery, labelOf: AccountLabelOf): readonly T[] {
  if (isEmptyQuery(query)) return tasks
  const found = tasks.filter((task) => matchesSearch(task, query, labelOf))
  const exact = query.id === null ? -1 : found.findIndex((task) => task.id === query.id)
  if (exact <= 0) return found
  return [found[exact], ...found.slice(0, exact), ...found.slice(exact + 1)]
}
