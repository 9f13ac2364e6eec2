// Process-wide registry of settings reload callbacks (the settings panels register theirs).
type Reloader = () => unknown

const reloaders = new Set<Reloader>()

/** Adds a callback; the returned function removes it. */
export function registerSettingsReloader(reload: Reloader): () => void {
  const entry: Reloader = () => reload()
  reloaders.add(entry)
  return () => void reloaders.delete(entry)
}

/** Starts every callback at once; completes when all have, fails with the first failure. */
export async function reloadAllSettings(): Promise<void> {
  const outcomes = await Promise.allSettled([...reloaders].map((reload) => Promise.resolve().then(reload)))
  const failed = outcomes.find((outcome): outcome is PromiseRejectedResult => outcome.status === 'rejected')
  if (failed) throw failed.reason
}
