// A stand-in for the desktop host's bridge in unit tests: it records the commands it is asked to run
// and keeps protected secrets in memory. No host exists under Vitest; everything else is real.
import type { KovraHostBridge } from '../core/host'

export interface RecordingHost {
  invocations: { command: string; args: Record<string, unknown> }[]
  secrets: Map<string, string>
  /** Makes every secrets operation reject, like a missing Secret Service. */
  failSecrets: boolean
  /** Answer (or failure) of the next commands. */
  answer: (command: string, args: Record<string, unknown>) => Promise<unknown>
  remove(): void
}

/** `platform`: what the host reports as its operating system (none, as an older host, by default). */
export function installRecordingHost(platform?: string): RecordingHost {
  const resolved = Promise.resolve()
  const record: RecordingHost = {
    invocations: [],
    secrets: new Map(),
    failSecrets: false,
    answer: async () => null,
    remove: () => {
      delete window.kovraHost
    },
  }
  const secretsOp = async <T>(run: () => T): Promise<T> => {
    if (record.failSecrets) throw new Error('Secret Service unavailable')
    return run()
  }
  const bridge: KovraHostBridge = {
    platform,
    invoke: (command, args = {}) => {
      record.invocations.push({ command, args: structuredClone(args) })
      return record.answer(command, args)
    },
    window: {
      show: () => resolved,
      close: () => resolved,
      destroy: () => resolved,
      minimize: () => resolved,
      maximize: () => resolved,
      unmaximize: () => resolved,
      toggleMaximize: () => resolved,
      startDragging: () => resolved,
      isMaximized: async () => false,
      title: async () => 'KOVRA',
    },
    dialog: { message: () => resolved, open: async () => null, save: async () => null },
    event: { listen: async () => 0, unlisten: () => resolved, emit: () => resolved, emitTo: () => resolved },
    opener: { openUrl: () => resolved, revealItemInDir: () => resolved },
    secrets: {
      get: (key) => secretsOp(() => record.secrets.get(key) ?? null),
      set: (key, value) => secretsOp(() => void record.secrets.set(key, value)),
      remove: (key) => secretsOp(() => void record.secrets.delete(key)),
    },
  }
  window.kovraHost = bridge
  return record
}
