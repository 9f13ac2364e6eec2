// The two live sessions the worker runs per account: the automatic login, scripted as
// `running` → `captcha_required` → (right code) `success`, and the shop workbench, which a
// running task of the account blocks unless it is interrupted.
import type { SimState } from './state'
import { simSpeedOf } from './simSpeed'
import type { SimAccount } from './accountStore'
import { isRunningStatus, taskQueueOf, type SimTask } from './taskQueue'
import { cancelTask, WRONG_CAPTCHA_CODE } from './taskRunner'

export type LoginStatus = 'running' | 'captcha_required' | 'success' | 'error' | 'cancelled'
/** How the next scripted login ends; by default it asks for a code. */
export type LoginOutcome = 'captcha' | 'success' | 'error' | 'cancelled'
export const LOGIN_OUTCOMES: readonly LoginOutcome[] = ['captcha', 'success', 'error', 'cancelled']

/** From `running` to the next step, at speed 1. */
const LOGIN_STEP_MS = 1500
export const CAPTCHA_LENGTH = 6

interface LoginSession {
  status: LoginStatus
  message: string
  captchaError: string
  timer: ReturnType<typeof setTimeout> | null
}

export class AccountSessions {
  private readonly logins = new Map<SimAccount, LoginSession>()
  private readonly workbenches = new Set<SimAccount>()
  private readonly nextOutcomes: Array<{ outcome: LoginOutcome; message?: string }> = []

  constructor(private readonly state: SimState) {}

  /** Test control: how the next logins end, in order. */
  scheduleLogin(outcome: LoginOutcome, message?: string): void {
    this.nextOutcomes.push({ outcome, message })
  }

  loginStatus(account: SimAccount): Record<string, unknown> | null {
    const session = this.logins.get(account)
    if (!session) return null
    return {
      platform: account.platform,
      id: account.id,
      status: session.status,
      message: session.message,
      ...(session.captchaError ? { captcha_error: session.captchaError } : {}),
    }
  }

  /** A stored login that needs nothing more (seeded accounts). */
  markLoggedIn(account: SimAccount): void {
    this.logins.set(account, { status: 'success', message: '登录状态有效', captchaError: '', timer: null })
  }

  startLogin(account: SimAccount): void {
    this.stopTimer(account)
    const { outcome, message } = this.nextOutcomes.shift() ?? { outcome: 'captcha' as const }
    const session: LoginSession = { status: 'running', message: '正在登录', captchaError: '', timer: null }
    this.logins.set(account, session)
    this.announce(account)
    session.timer = setTimeout(() => {
      session.timer = null
      if (outcome === 'captcha') this.set(account, 'captcha_required', '请输入短信验证码')
      else if (outcome === 'success') this.set(account, 'success', '登录成功')
      else if (outcome === 'error') this.set(account, 'error', message ?? '登录失败：账号或密码错误')
      else this.set(account, 'cancelled', message ?? '登录已取消')
    }, LOGIN_STEP_MS / simSpeedOf(this.state))
  }

  /** Answers the new status; a wrong code keeps asking, with the reason. */
  submitCode(account: SimAccount, code: string): Record<string, unknown> | 'not-waiting' {
    const session = this.logins.get(account)
    if (!session || session.status !== 'captcha_required') return 'not-waiting'
    if (code === WRONG_CAPTCHA_CODE || !/^\d+$/.test(code)) {
      this.set(account, 'captcha_required', '请输入短信验证码', '验证码错误，请重新输入')
    } else {
      this.set(account, 'success', '登录成功')
    }
    return this.loginStatus(account)!
  }

  cancelLogin(account: SimAccount): Record<string, unknown> | 'not-running' {
    const session = this.logins.get(account)
    if (!session || (session.status !== 'running' && session.status !== 'captcha_required')) return 'not-running'
    this.stopTimer(account)
    this.set(account, 'cancelled', '登录已取消')
    return this.loginStatus(account)!
  }

  /** The running task that uses the account, if any. */
  blockingTask(account: SimAccount): SimTask | undefined {
    return taskQueueOf(this.state)
      .all()
      .find((task) => isRunningStatus(task.status) && task.platform === account.platform && task.account === account.id && task.user_id === account.owner)
  }

  workbenchStatus(account: SimAccount, blockedBy?: SimTask): Record<string, unknown> {
    return {
      platform: account.platform,
      id: account.id,
      running: this.workbenches.has(account),
      blocked: blockedBy !== undefined,
      ...(blockedBy ? { task: { id: blockedBy.id, title: blockedBy.title } } : {}),
    }
  }

  openWorkbench(account: SimAccount, interrupt: boolean): Record<string, unknown> {
    const blocking = this.blockingTask(account)
    if (blocking && !interrupt) return this.workbenchStatus(account, blocking)
    if (blocking) cancelTask(this.state, blocking)
    this.setWorkbench(account, true)
    return this.workbenchStatus(account)
  }

  closeWorkbench(account: SimAccount): Record<string, unknown> {
    this.setWorkbench(account, false)
    return this.workbenchStatus(account)
  }

  /** An account is going away: its sessions go with it. */
  forget(account: SimAccount): void {
    this.stopTimer(account)
    this.logins.delete(account)
    this.workbenches.delete(account)
  }

  close(): void {
    for (const account of this.logins.keys()) this.stopTimer(account)
  }

  private setWorkbench(account: SimAccount, running: boolean): void {
    const changed = this.workbenches.has(account) !== running
    if (running) this.workbenches.add(account)
    else this.workbenches.delete(account)
    if (changed) this.state.broadcast('accounts.workbench', this.workbenchStatus(account), { userId: account.owner })
  }

  private set(account: SimAccount, status: LoginStatus, message: string, captchaError = ''): void {
    const session = this.logins.get(account)
    if (!session) return
    Object.assign(session, { status, message, captchaError })
    this.announce(account)
  }

  private announce(account: SimAccount): void {
    // Only the owner's space and the operator follow a login.
    this.state.broadcast('accounts.login', this.loginStatus(account), { userId: account.owner })
  }

  private stopTimer(account: SimAccount): void {
    const session = this.logins.get(account)
    if (session?.timer) clearTimeout(session.timer)
    if (session) session.timer = null
  }
}

export function accountSessionsOf(state: SimState): AccountSessions {
  return state.resource('account-sessions', () => new AccountSessions(state))
}

