// The seller accounts of every user space, in memory. The operator sees all of them; a user
// space sees its own and, as read-only copies without the shop password, those shared with it.
import type { Caller, SimState } from './state'

export const PLATFORMS = ['qn', 'dy', 'pdd'] as const
export const OPERATOR_SPACE = 'admin'

export const ALIAS_MAX = 64
export const LOGIN_FIELD_MAX = 128
export const SHARED_USERS_MAX = 100

export interface SimAccount {
  platform: string
  id: string
  /** Owning user space; `admin` for the operator's own, sent as an empty `user_id`. */
  owner: string
  label: string
  username: string
  password: string
  enabled: boolean
  /** User spaces the account is shared with. */
  granted: string[]
}

export interface AccountWrite {
  id: string
  platform: string
  username: string
  password: string
  enabled: boolean
}

/** A refusal: HTTP status and the message the client shows. */
export class AccountProblem extends Error {
  constructor(
    readonly status: number,
    message: string,
  ) {
    super(message)
  }
}

// eslint-disable-next-line no-control-regex -- control characters are what is refused
const CONTROL_OR_SLASH = /[\u0000-\u001f\u007f/\\]/

/** Reads and bounds a write body; throws an `AccountProblem` with the first fault found. */
export function readAccountWrite(body: unknown): AccountWrite {
  if (typeof body !== 'object' || body === null || Array.isArray(body)) throw new AccountProblem(422, '请求内容必须是账号对象')
  const raw = body as Record<string, unknown>
  const text = (name: string) => {
    const value = raw[name] ?? ''
    if (typeof value !== 'string') throw new AccountProblem(422, `${name} 必须是文本`)
    return value
  }
  const platform = text('platform').trim()
  if (!(PLATFORMS as readonly string[]).includes(platform)) throw new AccountProblem(422, `不支持的平台：${platform || '(空)'}`)
  const id = text('id').trim()
  if (!id) throw new AccountProblem(422, '账号别名不能为空')
  if ([...id].length > ALIAS_MAX) throw new AccountProblem(422, `账号别名不能超过 ${ALIAS_MAX} 个字符`)
  if (CONTROL_OR_SLASH.test(id)) throw new AccountProblem(422, '账号别名不能包含斜杠或控制字符')
  const username = text('username').trim()
  const password = text('password')
  if ([...username].length > LOGIN_FIELD_MAX) throw new AccountProblem(422, `登录账号不能超过 ${LOGIN_FIELD_MAX} 个字符`)
  if ([...password].length > LOGIN_FIELD_MAX) throw new AccountProblem(422, `登录密码不能超过 ${LOGIN_FIELD_MAX} 个字符`)
  const enabled = raw.enabled ?? true
  if (typeof enabled !== 'boolean') throw new AccountProblem(422, 'enabled 必须是布尔值')
  return { id, platform, username, password, enabled }
}

export class AccountStore {
  private readonly rows: SimAccount[] = []

  constructor(private readonly state: SimState) {}

  all(): readonly SimAccount[] {
    return this.rows
  }

  add(account: Omit<SimAccount, 'granted' | 'label'> & { granted?: string[]; label?: string }): SimAccount {
    const stored: SimAccount = { label: '', granted: [], ...account }
    this.rows.push(stored)
    return stored
  }

  remove(account: SimAccount): void {
    const index = this.rows.indexOf(account)
    if (index >= 0) this.rows.splice(index, 1)
  }

  find(owner: string, platform: string, id: string): SimAccount | undefined {
    return this.rows.find((row) => row.owner === owner && row.platform === platform && row.id === id)
  }

  /** What a user space sees: its own rows, then the rows shared with it. */
  seenBy(space: string): Array<{ account: SimAccount; copy: boolean }> {
    const own = this.rows.filter((row) => row.owner === space).map((account) => ({ account, copy: false }))
    const shared = this.rows.filter((row) => row.owner !== space && row.granted.includes(space)).map((account) => ({ account, copy: true }))
    return [...own, ...shared]
  }

  /** The account a request names. `userId` picks the space; without it the caller's own space,
   * and for the operator, failing that, the one space that has such an alias. */
  resolve(caller: Caller, platform: string, id: string, userId: string | undefined): { account: SimAccount; copy: boolean } {
    const self = caller.user.role === 'admin' ? OPERATOR_SPACE : caller.user.id
    const space = userId?.trim() || undefined
    if (caller.user.role === 'admin') {
      if (space) return { account: this.existing(this.find(space, platform, id), platform, id), copy: false }
      const own = this.find(OPERATOR_SPACE, platform, id)
      if (own) return { account: own, copy: false }
      const matches = this.rows.filter((row) => row.platform === platform && row.id === id)
      if (matches.length > 1) throw new AccountProblem(409, `多个用户空间都有账号 ${platform}/${id}，请指定 user_id`)
      return { account: this.existing(matches[0], platform, id), copy: false }
    }
    if (!space || space === self) return { account: this.existing(this.find(self, platform, id), platform, id), copy: false }
    const shared = this.find(space, platform, id)
    if (!shared || !shared.granted.includes(self)) throw new AccountProblem(404, `账号 ${platform}/${id} 不存在`)
    return { account: shared, copy: true }
  }

  private existing(account: SimAccount | undefined, platform: string, id: string): SimAccount {
    if (!account) throw new AccountProblem(404, `账号 ${platform}/${id} 不存在`)
    return account
  }

  /** Refuses an alias or login account that another account of the space already uses. */
  checkDuplicates(space: string, record: AccountWrite, current?: SimAccount): void {
    const rivals = this.rows.filter((row) => row.owner === space && row.platform === record.platform && row !== current)
    if (rivals.some((row) => row.id === record.id)) throw new AccountProblem(409, '同平台下已存在这个账号别名。')
    if (record.username && rivals.some((row) => row.username === record.username)) {
      throw new AccountProblem(409, '同平台下已存在这个登录账号。')
    }
  }

  /** The spaces told about a change of this account: its owner and those it is shared with. */
  audience(account: SimAccount): { userIds: string[] } {
    return { userIds: [account.owner, ...account.granted] }
  }

  /** The record as the given viewer may see it. */
  view(account: SimAccount, copy: boolean): Record<string, unknown> {
    const ownerName = this.state.users.get(account.owner)?.name ?? account.owner
    const record: Record<string, unknown> = {
      id: account.id,
      platform: account.platform,
      label: account.label,
      username: account.username,
      enabled: account.enabled,
      user_id: account.owner === OPERATOR_SPACE ? '' : account.owner,
      user_display_name: ownerName,
      authorized_users: [
        { user_id: account.owner, display_name: ownerName, kind: 'owner' },
        ...account.granted.map((userId) => ({
          user_id: userId,
          display_name: this.state.users.get(userId)?.name ?? userId,
          kind: 'granted',
        })),
      ],
      is_authorized_copy: copy,
    }
    // A copy in another space never carries the shop password.
    if (!copy) record.password = account.password
    return record
  }
}

export function accountStoreOf(state: SimState): AccountStore {
  return state.resource('accounts', () => new AccountStore(state))
}
