// Waits on real time for a condition, without moving fake clocks (vi.waitFor advances them).
import { setTimeout as realDelay } from 'node:timers/promises'

export async function eventually(check: () => boolean, timeoutMs = 5000): Promise<void> {
  const end = Date.now() + timeoutMs
  // Date may be faked; count polls instead when it does not move.
  for (let polls = 0; !check(); polls += 1) {
    if (Date.now() > end || polls * 5 > timeoutMs) throw new Error('condition not reached in time')
    await realDelay(5)
  }
}
