// The worker pace (`--speed`): every simulated wait is divided by it.
import type { SimState } from './state'

export function setSimSpeed(state: SimState, speed: number | undefined): void {
  state.resources.set('speed', speed !== undefined && Number.isFinite(speed) && speed > 0 ? speed : 1)
}

export function simSpeedOf(state: SimState): number {
  return state.resource('speed', () => 1)
}
