// Shared set-up of the tests that drive the backend store against a real sim: it registers the hooks
// of the enclosing test file or describe block and hands back accessors to the sim and the store.
//
// - once: installs the `ws` WebSocket client and starts a spaces sim (two user spaces, three devices);
//   afterwards closes the sim and restores WebSocket;
// - before each test: clears the stored connection and starts a fresh Pinia with a fresh backend store;
// - after each test: closes the store's realtime channel, then runs `cleanUp` if given.
import { afterAll, afterEach, beforeAll, beforeEach } from 'vitest'
import { createPinia, setActivePinia } from 'pinia'
import { useBackendStore } from '../core/backend'
import { reloadCurrentConnection } from '../core/connection'
import type { SimOptions } from '../../sim/options'
import type { RunningSim } from './sim'
import { startSpacesSim } from './spacesSim'
import { installNodeWebSocket } from './webSocket'

export type BackendStore = ReturnType<typeof useBackendStore>

export interface SimBackend {
  /** The running sim (the new one after `restartSim`). */
  readonly sim: RunningSim
  /** The backend store of the current test (the new one after `renewStore`). */
  readonly store: BackendStore
  /** Starts a new Pinia and backend store that read the stored connection, as at application start. */
  renewStore(): BackendStore
  /** Starts the sim again, with the same options, on the port of the one the test closed. */
  restartSim(): Promise<RunningSim>
}

export interface SimBackendOptions extends SimOptions {
  /** Runs after each test, once the store's realtime channel is closed. */
  cleanUp?: (backend: SimBackend) => unknown
}

export function useSimBackend({ cleanUp, ...simOptions }: SimBackendOptions = {}): SimBackend {
  let sim: RunningSim
  let store: BackendStore
  let restoreWebSocket: () => void

  const backend: SimBackend = {
    get sim() {
      return sim
    },
    get store() {
      return store
    },
    renewStore() {
      reloadCurrentConnection()
      setActivePinia(createPinia())
      store = useBackendStore()
      return store
    },
    async restartSim() {
      sim = await startSpacesSim({ ...simOptions, port: sim.port })
      return sim
    },
  }

  beforeAll(async () => {
    restoreWebSocket = installNodeWebSocket()
    sim = await startSpacesSim(simOptions)
  })
  afterAll(async () => {
    await sim.close()
    restoreWebSocket()
  })
  beforeEach(() => {
    localStorage.clear()
    backend.renewStore()
  })
  afterEach(async () => {
    store.closeRealtime()
    await cleanUp?.(backend)
  })
  return backend
}
