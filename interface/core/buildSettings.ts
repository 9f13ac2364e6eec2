// Build-time constants, read in one place. The rules that depend on them are pure
// functions of a `BuildSettings` value so they can be exercised under any build.

export interface BuildSettings {
  appVersion: string
  defaultApiUrl: string
  apiUrl: string
  token: string
  lockServerConfig: string
  enableAdminLogin: string
}

/** Used when the build names no server at all. */
export const FALLBACK_API_URL = 'http://127.0.0.1:38110'

function text(value: unknown): string {
  return typeof value === 'string' ? value.trim() : ''
}

/** The constants the bundler compiled into this build. */
export function compiledBuildSettings(): BuildSettings {
  return {
    appVersion: text(__KOVRA_APP_VERSION__),
    defaultApiUrl: text(__KOVRA_DEFAULT_API_URL__),
    apiUrl: text(__KOVRA_API_URL__),
    token: text(__KOVRA_TOKEN__),
    lockServerConfig: text(__KOVRA_LOCK_SERVER_CONFIG__),
    enableAdminLogin: text(__KOVRA_ENABLE_ADMIN_LOGIN__),
  }
}

/** Missing fields count as unset. */
export function buildSettingsWith(overrides: Partial<BuildSettings>): BuildSettings {
  return {
    appVersion: text(overrides.appVersion),
    defaultApiUrl: text(overrides.defaultApiUrl),
    apiUrl: text(overrides.apiUrl),
    token: text(overrides.token),
    lockServerConfig: text(overrides.lockServerConfig),
    enableAdminLogin: text(overrides.enableAdminLogin),
  }
}

export const buildSettings: BuildSettings = compiledBuildSettings()

/** Stored connections are ignored: the build fixes the server. */
export function isLocked(settings: BuildSettings): boolean {
  return settings.token !== '' || settings.lockServerConfig === '1'
}

export function operatorLoginAllowed(settings: BuildSettings): boolean {
  return settings.enableAdminLogin === '1' || settings.token !== ''
}

export function defaultBaseUrl(settings: BuildSettings): string {
  return (settings.apiUrl || settings.defaultApiUrl || FALLBACK_API_URL).replace(/\/+$/, '') || FALLBACK_API_URL
}
