// Mounting the panel in the page.
import { createApp, nextTick } from 'vue'
import { createPinia } from 'pinia'
import App from './App.vue'
import { router } from './router'
import { applyStoredTheme } from '@/ui/theme'
import { applyLightStyle } from './lightStyle'
import { useBackendStore } from '@/core/backend'
import { hostWindow, isDesktopHost } from '@/core/host'
import '@/styles/main.css'

// A desktop panel has no page context menu.
document.addEventListener('contextmenu', (event) => event.preventDefault())
// A file dropped where no page area takes it would otherwise replace the whole panel with that file.
for (const type of ['dragover', 'drop'] as const) {
  document.addEventListener(type, (event) => {
    if (event.dataTransfer?.types.includes('Files')) event.preventDefault()
  })
}

applyStoredTheme()
applyLightStyle()
// Inside the host the shell draws its own title bar; dialogs leave it uncovered.
if (isDesktopHost()) document.documentElement.classList.add('kv-host')

const pinia = createPinia()
const app = createApp(App)
app.use(pinia)
app.use(router)
app.mount('#app')

const backend = useBackendStore(pinia)
const startConnecting = () => setTimeout(() => void backend.startAutoConnect(), 0)

// The host keeps its window hidden until the first frame is drawn, so it never flashes white.
if (isDesktopHost()) void showWhenDrawn().finally(startConnecting)
else startConnecting()

/** A host that never answers the show request must not keep the panel from connecting. */
const SHOW_ANSWER_MS = 2000

async function showWhenDrawn(): Promise<void> {
  await nextTick()
  await animationFrames(2)
  await Promise.race([hostWindow.show(), new Promise((resolve) => window.setTimeout(resolve, SHOW_ANSWER_MS))])
}

/** Resolves after `count` frames, or after a short fallback when frames are not delivered. */
function animationFrames(count: number): Promise<void> {
  return new Promise((resolve) => {
    const fallback = window.setTimeout(resolve, 500)
    const step = (left: number) => {
      if (left === 0) {
        window.clearTimeout(fallback)
        resolve()
        return
      }
      requestAnimationFrame(() => step(left - 1))
    }
    step(count)
  })
}
