// @vitest-environment node
import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import { WebSocket } from 'ws'
import { startSim, type RunningSim } from './server'
import { openChannels } from './realtime'

const OPERATOR = 'op-sim-realtime'
let sim: RunningSim

beforeAll(async () => {
  sim = await startSim({ port: 0, seed: 'empty', token: OPERATOR })
  sim.state.addUser({ id: 'u1', name: 'A', role: 'user' })
  sim.state.addUser({ id: 'u2', name: 'B', role: 'user' })
  sim.state.addDevice({ id: 'd1', name: 'A1', user_id: 'u1', token: 'dev-u1' })
  sim.state.addDevice({ id: 'd2', name: 'B1', user_id: 'u2', token: 'dev-u2' })
})
afterAll(() => sim.close())

/** Opens a channel; answers the socket once open, or the HTTP status that refused the upgrade. */
function open(protocols: string[]): Promise<{ socket?: WebSocket; refusedWith?: number }> {
  const socket = new WebSocket(`${sim.url.replace('http', 'ws')}/ws/events`, protocols)
  return new Promise((resolve, reject) => {
    socket.on('open', () => resolve({ socket }))
    socket.on('unexpected-response', (_request, response) => resolve({ refusedWith: response.statusCode }))
    socket.on('error', reject)
  })
}

function nextMessages(socket: WebSocket, count: number): Promise<string[]> {
  const messages: string[] = []
  return new Promise((resolve) =>
    socket.on('message', (data) => {
      messages.push(String(data))
      if (messages.length === count) resolve(messages)
    }),
  )
}

describe('realtime channel', () => {
  it.each([
    ['no credential', ['kovra']],
    ['a wrong operator token', ['kovra', 'kovra-token.wrong']],
    ['an unknown device', ['kovra', 'kovra-device.nope']],
  ])('refuses %s before the upgrade', async (_name, protocols) => {
    await expect(open(protocols)).resolves.toEqual({ refusedWith: 401 })
  })

  it('accepts both credentials, selects kovra, and scopes events to the operator and the user space', async () => {
    const operator = (await open(['kovra', `kovra-token.${OPERATOR}`])).socket!
    const first = (await open(['kovra', 'kovra-device.dev-u1'])).socket!
    const second = (await open(['kovra', 'kovra-device.dev-u2'])).socket!
    expect([operator.protocol, first.protocol, second.protocol]).toEqual(['kovra', 'kovra', 'kovra'])

    const toOperator = nextMessages(operator, 2)
    const toFirst = nextMessages(first, 2)
    const toSecond = nextMessages(second, 1)
    first.send(JSON.stringify({ type: 'ping' }))
    sim.state.broadcast('accounts.updated', undefined, { userId: 'u1' })
    sim.state.broadcast('tasks.cleared')
    expect(await toOperator).toEqual(['{"type":"accounts.updated"}', '{"type":"tasks.cleared"}'])
    expect(await toFirst).toEqual(['{"type":"accounts.updated"}', '{"type":"tasks.cleared"}'])
    expect(await toSecond).toEqual(['{"type":"tasks.cleared"}'])
    expect(first.readyState).toBe(WebSocket.OPEN)

    for (const socket of [operator, first, second]) socket.close()
    await expect.poll(() => openChannels(sim.state).size).toBe(0)
  })
})
