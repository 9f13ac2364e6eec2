import { defineConfig, mergeConfig } from 'vitest/config'
import viteConfig from './vite.config'
import { fileURLToPath } from 'node:url'

const root = fileURLToPath(new URL('.', import.meta.url))

// Unit and store tests: beside their modules under interface/ and sim/.
export default mergeConfig(
  viteConfig,
  defineConfig({
    root,
    test: {
      include: ['interface/**/*.test.ts', 'sim/**/*.test.ts'],
      environment: 'happy-dom',
      setupFiles: ['interface/testing/failOnVueWarn.ts'],
      testTimeout: 20000,
      hookTimeout: 30000,
    },
  }),
)
