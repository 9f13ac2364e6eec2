// Node 20 has no WebSocket; the realtime code takes its constructor from globalThis,
// so tests install the `ws` client there for the length of a test file.
import { WebSocket as NodeWebSocket } from 'ws'

export function installNodeWebSocket(): () => void {
  const previous = globalThis.WebSocket
  globalThis.WebSocket = NodeWebSocket as unknown as typeof WebSocket
  return () => {
    globalThis.WebSocket = previous
  }
}
