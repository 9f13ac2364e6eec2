// Text colours of the status tones.
export const TONE_TEXT: Record<string, string> = {
  grey: 'text-kv-faint',
  green: 'text-kv-success',
  amber: 'text-kv-warning',
  blue: 'text-kv-accent',
  rose: 'text-kv-rose',
}

export const TONE_SOFT_BG: Record<string, string> = {
  grey: 'bg-kv-muted-soft',
  green: 'bg-kv-success-soft',
  amber: 'bg-kv-warning-soft',
  blue: 'bg-kv-accent-soft',
  rose: 'bg-kv-danger-soft',
}
