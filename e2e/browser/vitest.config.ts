import { defineConfig } from 'vitest/config'
import { fileURLToPath } from 'node:url'

const root = fileURLToPath(new URL('../..', import.meta.url))

// Browser end-to-end: the built interface in headless Chromium against a real sim.
export default defineConfig({
  root,
  test: {
    include: ['e2e/browser/**/*.test.ts'],
    environment: 'node',
    globalSetup: ['e2e/browser/globalSetup.ts'],
    // One Chromium at a time: the machine is small and shared.
    fileParallelism: false,
    // A test that fails is run once more, and the summary says so: on a busy 2-core machine a
    // browser step can miss its bound once; a real fault fails twice.
    retry: 1,
    testTimeout: 60000,
    hookTimeout: 120000,
    expect: { poll: { timeout: 15000, interval: 100 } },
  },
})
