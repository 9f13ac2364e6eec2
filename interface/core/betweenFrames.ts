// Long work on the page's thread is cut into slices with a yield between them, so the page can
// draw a frame or handle input meanwhile.

/** Longest stretch of work between two yields, in milliseconds. */
export const SLICE_BUDGET_MS = 6

/** Yields to the page's event loop so that it can draw a frame or handle input. */
export type Yield = () => Promise<void>

/** One yield per slice: a posted message, which (unlike a timer) is not slowed in a hidden page. */
export function betweenFrames(): Yield {
  if (typeof MessageChannel === 'undefined') return () => new Promise((resolve) => setTimeout(resolve, 0))
  const channel = new MessageChannel()
  const waiting: (() => void)[] = []
  channel.port1.onmessage = () => waiting.shift()?.()
  // In Node (tests) an open port would keep the process alive.
  ;(channel.port1 as { unref?: () => void }).unref?.()
  return () =>
    new Promise((resolve) => {
      waiting.push(resolve)
      channel.port2.postMessage(null)
    })
}
