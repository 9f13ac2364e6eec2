import { fileURLToPath } from 'node:url'

/** Where the browser tests' own build lives; `make build` and `make run` own build/interface/. */
export const E2E_INTERFACE_DIR = fileURLToPath(new URL('../../build/e2e/interface', import.meta.url))

/**
 * A build without a compiled-in credential. The default address points at a loopback port
 * nothing listens on, so a panel without a stored record fails fast and shows the form.
 * Stored operator records are honoured so tests can open the panel as the operator.
 */
export const E2E_BUILD_CONSTANTS: Record<string, string> = {
  KOVRA_APP_VERSION: '1.0.9',
  KOVRA_DEFAULT_API_URL: 'http://127.0.0.1:9',
  KOVRA_API_URL: '',
  KOVRA_TOKEN: '',
  KOVRA_LOCK_SERVER_CONFIG: '',
  KOVRA_ENABLE_ADMIN_LOGIN: '1',
}

/** The recording stand-in for the host bridge (see the file), injected with `addInitScript({ path })`. */
export const RECORDING_HOST_SCRIPT = fileURLToPath(new URL('./recordingHost.js', import.meta.url))
