// Accessibility check of whatever the page shows now: fails on serious and critical findings.
import AxeBuilder from '@axe-core/playwright'
import type { Page } from 'playwright-core'

export interface AxeFinding {
  id: string
  impact: string
  help: string
  /** Each offending element with what axe measured there (e.g. the contrast ratio and both colours). */
  targets: string[]
}

/** Serious and critical axe-core findings on the page as it stands, optionally limited to `include`. */
export async function seriousAxeFindings(page: Page, include?: string): Promise<AxeFinding[]> {
  await finiteAnimationsEnded(page)
  // The builder is typed against `playwright`'s Page; `playwright-core`'s is the same object.
  let builder = new AxeBuilder({ page: page as never })
  if (include) builder = builder.include(include)
  const result = await builder.analyze()
  return result.violations
    .filter((v) => v.impact === 'serious' || v.impact === 'critical')
    .map((v) => ({
      id: v.id,
      impact: v.impact ?? '',
      help: v.help,
      targets: v.nodes.map((n) => `${n.target.join(' ')}: ${(n.failureSummary ?? '').split('\n').slice(1).join(' ').trim()}`),
    }))
}

/**
 * Waits (at most 2 s) for the transitions and finite animations running now to end: axe reads
 * colours as they are drawn, and a dialog still fading in shows its text at part opacity.
 * Endless ones (spinners, pulses) are left running.
 */
async function finiteAnimationsEnded(page: Page): Promise<void> {
  await page.evaluate(async () => {
    const running = document
      .getAnimations()
      .filter((animation) => animation.effect?.getComputedTiming().endTime !== Infinity)
      .map((animation) => animation.finished.catch(() => undefined))
    await Promise.race([Promise.all(running), new Promise((resolve) => setTimeout(resolve, 2000))])
  })
}
