import type { ClientUpdateMode } from './routes/clientUpdate'

export interface SimOptions {
  port?: number
  host?: string
  /** Operator token; a random one when absent. */
  token?: string
  /** Folder for uploaded and processed files; a temporary folder when absent. */
  dataDir?: string
  /** Worker pace multiplier: 2 runs twice as fast. */
  speed?: number
  /** `demo` seeds believable data; `empty` starts with nothing but the operator. */
  seed?: 'demo' | 'empty'
  /** Which client installer `/client/update` offers; `none` (nothing newer) when absent. */
  clientUpdate?: ClientUpdateMode
  /** Enables the `/__sim/` control endpoints used by tests. */
  testControls?: boolean
}
