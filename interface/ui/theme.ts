// Colour theme: the root element carries `light` or `dark`; the choice lives in local storage.
import { readonly, ref } from 'vue'

export type Theme = 'light' | 'dark'
export const THEME_STORAGE_KEY = 'kovra-theme'

function storedTheme(): Theme {
  try {
    return localStorage.getItem(THEME_STORAGE_KEY) === 'light' ? 'light' : 'dark'
  } catch {
    return 'dark' // storage unavailable: the default theme
  }
}

const current = ref<Theme>(storedTheme())

function apply(theme: Theme): void {
  const root = document.documentElement
  root.classList.toggle('light', theme === 'light')
  root.classList.toggle('dark', theme === 'dark')
}

/** Applies the stored theme; called once at start. */
export function applyStoredTheme(): void {
  current.value = storedTheme()
  apply(current.value)
}

/** Used by the settings to switch themes. */
export function setTheme(theme: Theme): void {
  current.value = theme
  try {
    localStorage.setItem(THEME_STORAGE_KEY, theme)
  } catch {
    // Not persisted; the theme still applies for this run.
  }
  apply(theme)
}

export const theme = readonly(current)
