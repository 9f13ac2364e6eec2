// `DevelopmentConfig`: the worker's debugging and concurrency switches.
export interface DevelopmentConfig {
  keep_browser_open_on_publish_error: boolean
  worker_profile_parallel_enabled: boolean
  account_login_headed_enabled: boolean
  task_log_collection_enabled: boolean
}

export type DevelopmentFlag = keyof DevelopmentConfig

export function developmentDefaults(): DevelopmentConfig {
  return {
    keep_browser_open_on_publish_error: false,
    worker_profile_parallel_enabled: false,
    account_login_headed_enabled: false,
    task_log_collection_enabled: false,
  }
}

/** Reads an answer's `config`: a flag the server does not send as true is off. */
export function developmentConfigOf(answer: unknown): DevelopmentConfig {
  const config = (answer as { config?: unknown } | null)?.config
  const source = typeof config === 'object' && config !== null ? (config as Record<string, unknown>) : {}
  const read = developmentDefaults()
  for (const flag of Object.keys(read) as DevelopmentFlag[]) read[flag] = source[flag] === true
  return read
}
