// How the page follows a login status, as a table: which dialog shows, what is kept, the toast.
import { beforeEach, describe, expect, it } from 'vitest'
import { createPinia, setActivePinia } from 'pinia'
import { useToastStore } from '@/ui/toast'
import type { AccountWriteRecord, LoginStatusRecord } from '@/stores/accounts/accountRecord'
import { useAccountLogin, type AccountRef } from './useAccountLogin'
import { useAccountsStore } from '@/stores/accounts/store'

const SHOP: AccountRef = { platform: 'dy', id: '华东抖店' }
const OTHER: AccountRef = { platform: 'qn', id: 'other' }
const KEPT: AccountWriteRecord = { id: '华东抖店', platform: 'dy', username: 'u', password: 'p', enabled: true }
const status = (fields: Partial<LoginStatusRecord>): LoginStatusRecord => ({ ...SHOP, status: 'running', ...fields })

beforeEach(() => setActivePinia(createPinia()))

describe('handling a login status', () => {
  it.each([
    {
      name: 'running shows the login and drops its code request',
      before: { codeFor: SHOP },
      status: status({ status: 'running' }),
      after: { login: SHOP, code: null, failure: null, kept: KEPT, toast: null },
    },
    {
      name: 'running of another account keeps the code asked for this one',
      before: { codeFor: OTHER },
      status: status({ status: 'running' }),
      after: { login: SHOP, code: OTHER, failure: null, kept: KEPT, toast: null },
    },
    {
      name: 'a code asked, with the reason of a wrong one',
      before: {},
      status: status({ status: 'captcha_required', captcha_error: '验证码错误' }),
      after: {
        login: SHOP,
        code: SHOP,
        codeError: '验证码错误',
        failure: null,
        kept: KEPT,
        toast: ['warning', '需要输入验证码', '抖店 / 华东抖店'],
      },
    },
    {
      name: 'success closes the login of this account and forgets the kept fields',
      before: { loginFor: SHOP, codeFor: SHOP },
      status: status({ status: 'success' }),
      after: { login: null, code: null, failure: null, kept: null, toast: ['success', '账号登录成功', '抖店 / 华东抖店'] },
    },
    {
      name: 'success of another account leaves this login open',
      before: { loginFor: OTHER },
      status: status({ status: 'success' }),
      after: { login: OTHER, code: null, failure: null, kept: null, toast: ['success', '账号登录成功', '抖店 / 华东抖店'] },
    },
    {
      name: 'an error ends in the failure dialog, with the fields kept for a retry',
      before: { loginFor: SHOP, codeFor: SHOP },
      status: status({ status: 'error', message: '密码错误' }),
      after: { login: null, code: null, failure: { account: SHOP, message: '密码错误', kind: 'error' }, kept: KEPT, toast: null },
    },
    {
      name: 'an error without message',
      before: { loginFor: SHOP },
      status: status({ status: 'error' }),
      after: { login: null, code: null, failure: { account: SHOP, message: '账号登录失败', kind: 'error' }, kept: KEPT, toast: null },
    },
    {
      name: 'a cancellation without message',
      before: { loginFor: SHOP },
      status: status({ status: 'cancelled' }),
      after: { login: null, code: null, failure: { account: SHOP, message: '登录已取消', kind: 'cancelled' }, kept: KEPT, toast: null },
    },
  ])('$name', ({ before, status: record, after }) => {
    const login = useAccountLogin()
    const toast = useToastStore()
    login.keptCopy.value = KEPT
    if ('loginFor' in before) login.loginAccount.value = before.loginFor ?? null
    if ('codeFor' in before) {
      login.codeAccount.value = before.codeFor ?? null
      login.code.value = '123'
    }
    login.handleLoginStatus(record)
    expect(useAccountsStore().loginSessions[`${record.platform}:${record.id}`]).toEqual(record)
    expect(login.loginAccount.value).toEqual(after.login)
    expect(login.codeAccount.value).toEqual(after.code)
    if (after.code === SHOP) expect([login.code.value, login.codeError.value]).toEqual(['', after.codeError ?? ''])
    expect(login.failure.value).toEqual(after.failure)
    expect(login.keptCopy.value).toEqual(after.kept)
    const shown = toast.current ? [toast.current.tone, toast.current.text, toast.current.detail] : null
    expect(shown).toEqual(after.toast)
  })

  it('announces each change of a login once, however many times it is reported', () => {
    const login = useAccountLogin()
    const shown: string[] = []
    useToastStore().$onAction(({ name, args }) => {
      if (name === 'show') shown.push(args[0].text ?? '')
    })
    const reports: Partial<LoginStatusRecord>[] = [
      { status: 'running' },
      { status: 'captcha_required' },
      // A wrong code: the same state again, with its reason under the field.
      { status: 'captcha_required', captcha_error: '验证码错误' },
      // The answer to the code, the realtime event and the status read after saving.
      { status: 'success' },
      { status: 'success' },
      { status: 'success' },
      { ...OTHER, status: 'success' },
      // A later login of the same account is news again.
      { status: 'running' },
      { status: 'success' },
    ]
    for (const report of reports) login.handleLoginStatus(status(report))
    expect(shown).toEqual(['需要输入验证码', '账号登录成功', '账号登录成功', '账号登录成功'])
  })

  it('names an account by its stored owner, so later calls reach the right space', () => {
    const accounts = useAccountsStore()
    accounts.accounts = [{ ...SHOP, user_id: 'u-shop-a' }]
    const login = useAccountLogin()
    login.handleLoginStatus(status({ status: 'captcha_required' }))
    expect(login.codeAccount.value).toEqual({ ...SHOP, user_id: 'u-shop-a' })
  })

  it.each([
    ['123456', true],
    ['abcdef', true],
    [' 12345 ', false],
    ['1234567', false],
  ])('a code %j can be submitted: %s', (code, allowed) => {
    const login = useAccountLogin()
    login.code.value = code
    expect(login.canSubmitCode.value).toBe(allowed)
  })
})
