import { defineConfig } from 'vitest/config'
import { fileURLToPath } from 'node:url'

const root = fileURLToPath(new URL('../..', import.meta.url))

// The real kovra binary driven through WebKitWebDriver. Sessions run one at a time.
export default defineConfig({
  root,
  test: {
    include: ['e2e/native/**/*.test.ts'],
    environment: 'node',
    fileParallelism: false,
    // A test that fails is run once more, and the summary says so: on a busy 2-core machine a
    // browser step can miss its bound once; a real fault fails twice.
    retry: 1,
    testTimeout: 60000,
    hookTimeout: 60000,
  },
})
