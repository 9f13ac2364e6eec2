// Builds the interface once per run, with the constants the browser tests expect, as a
// non-production build so that Vue's warnings reach the page console.
import { build } from 'vite'
import { existsSync } from 'node:fs'
import { fileURLToPath } from 'node:url'
import { E2E_BUILD_CONSTANTS, E2E_INTERFACE_DIR } from './e2ePaths'

const root = fileURLToPath(new URL('../..', import.meta.url))

export default async function setup(): Promise<void> {
  // KOVRA_E2E_REUSE_BUILD=1 skips the build while iterating on tests alone.
  if (process.env.KOVRA_E2E_REUSE_BUILD === '1' && existsSync(`${E2E_INTERFACE_DIR}/index.html`)) return
  const saved = { ...process.env }
  // A production build strips Vue's warnings, which every browser test fails on. "test" keeps them
  // and, like the release, leaves Pinia's devtools hooks out. Set here rather than left to
  // whatever the caller runs with (a screenshot run outside vitest would build for production).
  Object.assign(process.env, E2E_BUILD_CONSTANTS, { NODE_ENV: 'test' })
  try {
    await build({
      configFile: `${root}vite.config.ts`,
      logLevel: 'warn',
      build: { outDir: E2E_INTERFACE_DIR, emptyOutDir: true },
    })
  } finally {
    process.env = saved
  }
}
