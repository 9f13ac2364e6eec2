// Helpers of the sim's route tests: one JSON request with the caller's credential headers,
// and a realtime channel that records what it receives.
import { WebSocket } from 'ws'
import type { RunningSim } from './server'

export type Credential = Record<string, string>

export async function simCall(
  sim: RunningSim,
  who: Credential,
  method: string,
  path: string,
  body?: unknown,
): Promise<{ status: number; body: any }> {
  const response = await fetch(`${sim.url}${path}`, {
    method,
    headers: { ...who, ...(body === undefined ? {} : { 'Content-Type': 'application/json' }) },
    body: body === undefined ? undefined : JSON.stringify(body),
  })
  const text = await response.text()
  return { status: response.status, body: text ? JSON.parse(text) : undefined }
}

export interface RecordedChannel {
  events: Array<{ type: string; payload?: any }>
  close(): void
}

/** A realtime channel of one caller (`protocol` carries its credential), recording every event. */
export async function listenRealtime(sim: RunningSim, protocol: string): Promise<RecordedChannel> {
  const socket = new WebSocket(`${sim.url.replace('http', 'ws')}/ws/events`, ['kovra', protocol])
  const events: RecordedChannel['events'] = []
  socket.on('message', (data) => events.push(JSON.parse(String(data))))
  await new Promise((resolve, reject) => {
    socket.once('open', resolve)
    socket.once('error', reject)
  })
  return { events, close: () => socket.close() }
}
