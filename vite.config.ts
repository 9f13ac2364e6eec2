import { defineConfig } from 'vite'
import vue from '@vitejs/plugin-vue'
import tailwindcss from '@tailwindcss/vite'
import { fileURLToPath } from 'node:url'
import pkg from './package.json' with { type: 'json' }

const root = fileURLToPath(new URL('.', import.meta.url))
const env = (name: string, fallback = '') => JSON.stringify(process.env[name] ?? fallback)

// Build-time constants; the desktop build embeds the output in the host.
export default defineConfig({
  root: `${root}assets`,
  publicDir: `${root}assets/public`,
  envDir: root,
  plugins: [vue(), tailwindcss()],
  resolve: { alias: { '@': `${root}interface` } },
  define: {
    __KOVRA_APP_VERSION__: env('KOVRA_APP_VERSION', pkg.version),
    __KOVRA_DEFAULT_API_URL__: env('KOVRA_DEFAULT_API_URL', 'http://127.0.0.1:38110'),
    __KOVRA_API_URL__: env('KOVRA_API_URL'),
    __KOVRA_TOKEN__: env('KOVRA_TOKEN'),
    __KOVRA_LOCK_SERVER_CONFIG__: env('KOVRA_LOCK_SERVER_CONFIG'),
    __KOVRA_ENABLE_ADMIN_LOGIN__: env('KOVRA_ENABLE_ADMIN_LOGIN'),
  },
  server: { port: 38120, strictPort: true, fs: { allow: [root] } },
  build: {
    outDir: `${root}build/interface`,
    emptyOutDir: true,
    assetsInlineLimit: 0,
    cssCodeSplit: false,
    modulePreload: { polyfill: false },
    rollupOptions: {
      output: {
        // One script and one style sheet: the host embeds exactly four files.
        codeSplitting: false,
        entryFileNames: 'assets/index-[hash].js',
        assetFileNames: 'assets/index-[hash][extname]',
      },
    },
  },
})
