// The light style (`kv-lite` on the root element, see styles/main.css): same look without the
// effects that are dear to paint on the CPU. On where the host paints in software, and wherever
// the system asks for less transparency; it follows that wish when it changes.
import { hostRendering } from '@/core/host'

export const LIGHT_STYLE_CLASS = 'kv-lite'

export function applyLightStyle(): void {
  const root = document.documentElement
  const software = hostRendering() === 'software'
  const lessTransparency = typeof matchMedia === 'function' ? matchMedia('(prefers-reduced-transparency: reduce)') : null
  const apply = () => root.classList.toggle(LIGHT_STYLE_CLASS, software || lessTransparency?.matches === true)
  apply()
  lessTransparency?.addEventListener?.('change', apply)
}
