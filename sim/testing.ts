// One JSON request to a running sim for its route tests, with the caller's credential headers.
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
