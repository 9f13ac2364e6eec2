import { createApp, nextTick } from 'vue'
import { createPinia } from 'pinia'
import App from './shell/App.vue'
import { router } from './shell/router'
import { hostWindow, isDesktopHost } from './core/host'
import './styles/main.css'

const app = createApp(App)
app.use(createPinia())
app.use(router)
app.mount('#app')

// A desktop panel has no page context menu; text fields keep theirs.
document.addEventListener('contextmenu', (event) => {
  const target = event.target as HTMLElement | null
  if (!target?.closest('input, textarea, [contenteditable="true"]')) event.preventDefault()
})

// The host keeps its window hidden until the first frame is drawn, so it never flashes white.
if (isDesktopHost()) void showWhenDrawn()

async function showWhenDrawn(): Promise<void> {
  await nextTick()
  await animationFrames(2)
  await hostWindow.show()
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
