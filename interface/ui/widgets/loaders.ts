// Helpers for pages that load several things at once and report the first failure.
const RETRY_LATER = '请稍后重试。'

/** A user-facing text for any failure. */
export function errorText(failure: unknown): string {
  if (failure instanceof Error && failure.message.trim()) return failure.message.trim()
  if (typeof failure === 'string' && failure.trim()) return failure.trim()
  return RETRY_LATER
}

export function loadFailureText(label: string, failure: unknown): string {
  return `${label}加载失败：${errorText(failure)}`
}

export interface Loader {
  label?: string
  run: () => unknown
}

/**
 * Starts every loader at once and waits for all of them. Reports the first failure in list
 * order (not in time order) so the message does not depend on which request was slower.
 */
export async function runLoaders(loaders: readonly Loader[], report: (message: string | null) => void): Promise<boolean> {
  const outcomes = await Promise.allSettled(loaders.map((loader) => Promise.resolve().then(loader.run)))
  const index = outcomes.findIndex((outcome) => outcome.status === 'rejected')
  if (index < 0) {
    report(null)
    return true
  }
  const failed = outcomes[index] as PromiseRejectedResult
  report(loadFailureText(loaders[index].label || '工作台', failed.reason))
  return false
}
