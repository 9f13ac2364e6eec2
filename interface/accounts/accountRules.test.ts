// The account rules as tables: who uses an account, the duplicate check and the default platform.
import { describe, expect, it } from 'vitest'
import type { AccountRecord } from '@/stores/accounts/accountRecord'
import {
  DUPLICATE_ALIAS,
  DUPLICATE_USERNAME,
  defaultAccountPlatform,
  duplicateAccountMessage,
  userBadges,
  usersOfAccount,
  usersSummary,
} from './accountRules'

const account = (fields: Partial<AccountRecord>): AccountRecord => ({ id: 'shop', platform: 'qn', ...fields })

describe('users of an account', () => {
  it.each([
    {
      name: "operator's own account, nobody else",
      account: account({ user_id: '', user_display_name: '' }),
      summary: '所属：管理员',
      badges: [],
    },
    {
      name: 'owner name falls back to the id',
      account: account({ user_id: 'u-a' }),
      summary: '所属：u-a',
      badges: ['u-a'],
    },
    {
      name: 'owner repeated in the list and a grant listed twice are dropped',
      account: account({
        user_id: 'u-a',
        user_display_name: '华东',
        authorized_users: [
          { user_id: 'u-a', display_name: '华东', kind: 'owner' },
          { user_id: 'u-b', display_name: '华南', kind: 'granted' },
          { user_id: 'u-b', display_name: '华南', kind: 'granted' },
        ],
      }),
      summary: '所属：华东，授权：华南',
      badges: ['华东', '华南'],
    },
    {
      name: 'a second owner entry for a listed space is dropped, a grant to the owner is kept',
      account: account({
        user_id: '',
        authorized_users: [
          { user_id: 'admin', display_name: '管理员', kind: 'owner' },
          { user_id: 'admin', display_name: '管理员', kind: 'granted' },
          { user_id: 'u-c', kind: 'granted' },
        ],
      }),
      summary: '所属：管理员，授权：管理员，授权：u-c',
      badges: ['u-c'],
    },
  ])('$name', ({ account: record, summary, badges }) => {
    const users = usersOfAccount(record)
    expect(usersSummary(users)).toBe(summary)
    expect(userBadges(users).map((user) => user.name)).toEqual(badges)
  })
})

describe('duplicate check', () => {
  const store: AccountRecord[] = [
    account({ id: 'copy-of-b', platform: 'qn', user_id: 'u-b', username: 'shared', is_authorized_copy: true }),
    account({ id: 'mine', platform: 'qn', user_id: 'u-a', username: 'login-a' }),
    account({ id: 'ops', platform: 'qn', user_id: '', username: 'login-ops' }),
    account({ id: 'ops', platform: 'qn', user_id: 'u-b', username: 'login-b' }),
    account({ id: 'dy-one', platform: 'dy', user_id: 'u-a', username: 'login-a' }),
  ]
  const record = (fields: Partial<{ id: string; platform: string; username: string }>) => ({
    id: 'new',
    platform: 'qn',
    username: '',
    ...fields,
  })

  it.each([
    { name: 'operator: same alias in own space', isAdmin: true, editing: null, record: record({ id: ' ops ' }), message: DUPLICATE_ALIAS },
    { name: 'operator: alias used only by a user space', isAdmin: true, editing: null, record: record({ id: 'mine' }), message: null },
    {
      name: 'operator: same login account in own space',
      isAdmin: true,
      editing: null,
      record: record({ username: ' login-ops ' }),
      message: DUPLICATE_USERNAME,
    },
    { name: 'blank login account never collides', isAdmin: true, editing: null, record: record({ username: '  ' }), message: null },
    {
      name: 'other platform does not collide',
      isAdmin: true,
      editing: null,
      record: record({ id: 'ops', platform: 'pdd' }),
      message: null,
    },
    // A user space's owner comes from its own rows, not from a copy shared in from another space.
    {
      name: 'user: owner read past the shared copy',
      isAdmin: false,
      editing: null,
      record: record({ id: 'mine' }),
      message: DUPLICATE_ALIAS,
    },
    { name: "user: another space's alias is free", isAdmin: false, editing: null, record: record({ id: 'ops' }), message: null },
    {
      name: 'user: login account of own dy row is free on pdd',
      isAdmin: false,
      editing: null,
      record: record({ username: 'login-a', platform: 'pdd' }),
      message: null,
    },
    {
      name: 'editing itself is no duplicate',
      isAdmin: true,
      editing: store[2],
      record: record({ id: 'ops', username: 'login-ops' }),
      message: null,
    },
    {
      name: "editing a user space's row checks that space",
      isAdmin: true,
      editing: store[3],
      record: record({ id: 'ops', username: 'login-ops' }),
      message: null,
    },
    {
      name: 'renaming onto a used alias',
      isAdmin: false,
      editing: store[4],
      record: record({ id: 'mine', platform: 'qn' }),
      message: DUPLICATE_ALIAS,
    },
  ])('$name', ({ isAdmin, editing, record: saved, message }) => {
    expect(duplicateAccountMessage(saved, store, editing, isAdmin)).toBe(message)
  })

  it('with no owner to tell, every space counts', () => {
    const copies = [account({ id: 'x', user_id: 'u-b', is_authorized_copy: true })]
    expect(duplicateAccountMessage(record({ id: 'x' }), copies, null, false)).toBe(DUPLICATE_ALIAS)
  })
})

describe('default platform of a new account', () => {
  it.each([
    { filter: 'all', enabled: ['qn', 'pdd', 'dy'], expected: 'qn' },
    { filter: 'dy', enabled: ['qn', 'pdd', 'dy'], expected: 'dy' },
    { filter: 'dy', enabled: ['pdd'], expected: 'pdd' },
    { filter: 'all', enabled: ['pdd', 'dy'], expected: 'pdd' },
    { filter: 'pdd', enabled: [], expected: 'qn' },
  ])('filter $filter with $enabled → $expected', ({ filter, enabled, expected }) => {
    expect(defaultAccountPlatform(filter, enabled)).toBe(expected)
  })
})
