// Everything the simulated server knows, in memory. Route plugins read and change it
// and announce changes through `events`.
import { randomBytes } from 'node:crypto'
import { EventEmitter } from 'node:events'

export type Role = 'admin' | 'user'

export interface SimUser {
  id: string
  name: string
  role: Role
  /** A disabled user space cannot sign in and is not offered for sharing. */
  status?: 'active' | 'disabled'
}

export interface SimDevice {
  id: string
  name: string
  user_id: string
  /** The device credential sent as `Authorization: Bearer …`. */
  token: string
}

/** Who made a request: the operator (by token) or a device of some user space. */
export interface Caller {
  user: SimUser
  device: SimDevice | null
}

export interface RealtimeEvent {
  type: string
  payload?: unknown
}

/** Who receives an event: everyone when empty; else the operator and the space(s) named. */
export interface EventScope {
  userId?: string
  userIds?: readonly string[]
}

export class SimState {
  readonly operatorToken: string
  readonly users = new Map<string, SimUser>()
  readonly devices = new Map<string, SimDevice>()
  /** Realtime events for every open channel; `scope` limits one to the operator and some user spaces. */
  readonly events = new EventEmitter<{ event: [RealtimeEvent, EventScope] }>()
  /** Free-form per-resource state owned by the route plugins. */
  readonly resources = new Map<string, unknown>()

  constructor(operatorToken?: string) {
    this.operatorToken = operatorToken ?? randomBytes(18).toString('base64url')
    this.events.setMaxListeners(0)
    this.users.set('admin', { id: 'admin', name: '管理员', role: 'admin' })
  }

  addUser(user: SimUser): SimUser {
    this.users.set(user.id, user)
    return user
  }

  addDevice(device: Omit<SimDevice, 'token'> & { token?: string }): SimDevice {
    const stored = { ...device, token: device.token ?? `dev_${randomBytes(18).toString('base64url')}` }
    this.devices.set(stored.id, stored)
    return stored
  }

  /** Resolves a credential to its caller, or null when it is unknown. */
  callerFor(credential: { token?: string; bearer?: string }): Caller | null {
    if (credential.token && credential.token === this.operatorToken) {
      return { user: this.users.get('admin')!, device: null }
    }
    if (credential.bearer) {
      for (const device of this.devices.values()) {
        if (device.token === credential.bearer) {
          const user = this.users.get(device.user_id)
          if (user) return { user, device }
        }
      }
    }
    return null
  }

  /** Sends an event to every open channel, or only to the operator and the user spaces of `scope`. */
  broadcast(type: string, payload?: unknown, scope: EventScope = {}): void {
    this.events.emit('event', { type, payload }, scope)
  }

  /** Typed access to a route plugin's own state, created on first use. */
  resource<T>(name: string, create: () => T): T {
    if (!this.resources.has(name)) this.resources.set(name, create())
    return this.resources.get(name) as T
  }
}
