// Lines for the flow's error dialog: the validation entries of a server answer, else one message.
import { ApiError } from '@/core/request'

export function dialogMessagesOf(error: unknown, fallback: string): string[] {
  if (error instanceof ApiError && Array.isArray(error.detail)) {
    const texts = error.detail
      .map((entry) => (typeof entry === 'object' && entry !== null ? (entry as { msg?: unknown }).msg : undefined))
      .filter((msg): msg is string => typeof msg === 'string')
    if (texts.length > 0) return texts
  }
  const message = error instanceof Error ? error.message.trim() : typeof error === 'string' ? error.trim() : ''
  return [message || fallback]
}
