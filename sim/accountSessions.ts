// The two live sessions the worker runs per account: the automatic login, scripted as
// `running` → `captcha_required` → (right code) `success` (a test control can make the next one
// end in `error` or `cancelled`), and the shop workbench, which a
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
/** How long a login waits for its code at speed 1; never less than the minimum, however fast the sim. */
const CODE_WAIT_MS = 120_000
const CODE_WAIT_MINIMUM_MS = 5_000
export const CAPTCHA_LENGTH = 6

interface LoginSession {
  status: LoginStatus
  message: string
  captchaError: string
  timer: ReturnType<typeof setTimeout> | null
  /** Called once the login has ended (success, error or cancelled). */
  ended: Array<(status: LoginStatus) => void>
}

const isEnded = (status: LoginStatus) => status === 'success' || status === 'error' || status === 'cancelled'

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
    this.logins.set(account, { status: 'success', message: '登录状态有效', captchaError: '', timer: null, ended: [] })
  }

  /** Starts the scripted login; settles with its final status once it has ended. */
  startLogin(account: SimAccount): Promise<LoginStatus> {
    this.stopTimer(account)
    const { outcome, message } = this.nextOutcomes.shift() ?? { outcome: 'captcha' as const }
    const session: LoginSession = { status: 'running', message: '正在登录', captchaError: '', timer: null, ended: [] }
    const ended = new Promise<LoginStatus>((resolve) => session.ended.push(resolve))
    this.logins.set(account, session)
    this.announce(account)
    const speed = simSpeedOf(this.state)
    this.schedule(account, LOGIN_STEP_MS / speed, () => {
      if (outcome === 'captcha') {
        this.set(account, 'captcha_required', '请输入短信验证码')
        this.schedule(account, Math.max(CODE_WAIT_MS / speed, CODE_WAIT_MINIMUM_MS), () =>
          this.set(account, 'error', '验证码等待超时，请重新登录'),
        )
      } else if (outcome === 'success') this.set(account, 'success', '登录成功')
      else if (outcome === 'error') this.set(account, 'error', message ?? '登录失败：账号或密码错误')
      else this.set(account, 'cancelled', message ?? '登录已取消')
    })
    return ended
  }

  loginInProgress(account: SimAccount): boolean {
    const session = this.logins.get(account)
    return session !== undefined && !isEnded(session.status)
  }

  loginMessage(account: SimAccount): string {
    return this.logins.get(account)?.message ?? ''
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
    if (!session || isEnded(session.status)) return 'not-running'
    this.set(account, 'cancelled', '登录已取消')
    return this.loginStatus(account)!
  }

  /** The running task that uses the account, if any. */
  blockingTask(account: SimAccount): SimTask | undefined {
    return taskQueueOf(this.state)
      .all()
      .find(
        (task) =>
          isRunningStatus(task.status) &&
          task.platform === account.platform &&
          task.account === account.id &&
          task.user_id === account.owner,
      )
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
    const session = this.logins.get(account)
    if (session && !isEnded(session.status)) this.set(account, 'cancelled', '账号已删除')
    this.logins.delete(account)
    this.workbenches.delete(account)
  }

  /** Ends every login still under way, so no request waits on a closed server. */
  close(): void {
    for (const account of this.logins.keys()) {
      this.stopTimer(account)
      if (!isEnded(this.logins.get(account)!.status)) this.set(account, 'cancelled', '服务已停止')
    }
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
    if (isEnded(status)) this.stopTimer(account)
    this.announce(account)
    if (isEnded(status)) for (const settle of session.ended.splice(0)) settle(status)
  }

  private schedule(account: SimAccount, ms: number, step: () => void): void {
    const session = this.logins.get(account)
    if (!session) return
    session.timer = setTimeout(() => {
      session.timer = null
      step()
    }, ms)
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
