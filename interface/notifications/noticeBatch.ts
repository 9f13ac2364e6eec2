// Gathers the events of a few seconds into one batch: the window opens with the first event.
import type { Notice, NoticeKind } from './notices'

export const BATCH_WINDOW_MS = 3000
/** Events kept per batch (for names and for counting one event once); later ones are only counted. */
export const MAX_KEPT_NOTICES = 100

export interface NoticeBatchContent {
  notices: Notice[]
  counts: Record<NoticeKind, number>
}

export class NoticeBatch {
  private open: NoticeBatchContent | null = null
  private keys = new Set<string>()
  private timer: ReturnType<typeof setTimeout> | null = null

  constructor(
    private readonly deliver: (batch: NoticeBatchContent) => void,
    private readonly windowMs = BATCH_WINDOW_MS,
  ) {}

  add(notice: Notice): void {
    if (!this.open) {
      this.open = { notices: [], counts: { 'task-failed': 0, 'task-code': 0, 'account-code': 0 } }
      this.timer = setTimeout(() => this.flush(), this.windowMs)
    }
    const key = `${notice.kind}:${notice.key}`
    if (this.keys.has(key)) return
    if (this.open.notices.length < MAX_KEPT_NOTICES) {
      this.keys.add(key)
      this.open.notices.push(notice)
    }
    this.open.counts[notice.kind] += 1
  }

  /** Drops what was gathered and stops the window. */
  cancel(): void {
    if (this.timer !== null) clearTimeout(this.timer)
    this.timer = null
    this.open = null
    this.keys = new Set()
  }

  private flush(): void {
    const batch = this.open
    this.cancel()
    if (batch) this.deliver(batch)
  }
}
