// Calls a test control of a running sim (only present when it runs with test controls).
import type { RunningSim } from './sim'

export async function simControl(sim: RunningSim, path: string, body?: unknown, method = 'POST'): Promise<unknown> {
  const response = await fetch(`${sim.url}/__sim/${path}`, {
    method,
    headers: body === undefined ? {} : { 'Content-Type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  })
  if (!response.ok) throw new Error(`sim control ${path} failed: ${response.status} ${await response.text()}`)
  return response.status === 204 ? undefined : response.json()
}
