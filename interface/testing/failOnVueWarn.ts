// Every unit test fails on a Vue warning: a warning is a fault the user meets sooner or later
// (a directive dropped on a fragment root showed a hidden panel beside every other one).
// Mounted components report through the app's warn handler; composables run outside an app
// reach the console, so both are watched.
import { afterAll, afterEach } from 'vitest'
import { config } from '@vue/test-utils'

const warnings: string[] = []

config.global.config.warnHandler = (message, _instance, trace) => {
  warnings.push(`${message}${trace ? `\n${trace}` : ''}`)
}

const consoleWarn = console.warn.bind(console)
console.warn = (...parts: unknown[]) => {
  if (typeof parts[0] === 'string' && parts[0].startsWith('[Vue warn]')) warnings.push(parts.map(String).join(' '))
  consoleWarn(...parts)
}

/** Warnings of a file's set-up count against its first test, those of its tear-down against the file. */
function failOnWarnings(): void {
  if (warnings.length === 0) return
  const found = warnings.splice(0)
  throw new Error(`Vue warned:\n${found.join('\n---\n')}`)
}

afterEach(failOnWarnings)
afterAll(failOnWarnings)
