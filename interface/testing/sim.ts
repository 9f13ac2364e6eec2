// Starts a real simulated server on a free loopback port for store and request-layer tests.
import { startSim, type RunningSim } from '../../sim/server'
import type { SimOptions } from '../../sim/options'

export type { RunningSim }

export function startTestSim(options: SimOptions = {}): Promise<RunningSim> {
  return startSim({ port: 0, host: '127.0.0.1', seed: 'demo', testControls: true, speed: 50, ...options })
}
