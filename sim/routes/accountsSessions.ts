// The login and workbench sessions of one account over HTTP. Workbenches are the operator's.
import type { FastifyPluginAsync } from 'fastify'
import { requireAdmin } from '../auth'
import type { SimState } from '../state'
import { AccountProblem } from '../accountStore'
import { CAPTCHA_LENGTH, accountSessionsOf } from '../accountSessions'
import { answering, namedAccount, type AccountParams, type AccountQuery } from './accountsRequest'

type Route = { Params: AccountParams; Querystring: AccountQuery }

export const accountSessionRoutes: FastifyPluginAsync<{ state: SimState }> = async (app, { state }) => {
  const sessions = accountSessionsOf(state)

  app.get<Route>('/accounts/:platform/:id/login', async (request, reply) =>
    answering(reply, () => {
      const status = sessions.loginStatus(namedAccount(state, request, { write: false }))
      if (!status) throw new AccountProblem(404, '该账号还没有登录记录')
      return status
    }),
  )

  // Logging in again (a login that ended, or never ran): answers at once with `running`; the
  // rest arrives as `accounts.login` events, as for a new account.
  app.post<Route>('/accounts/:platform/:id/login', async (request, reply) =>
    answering(reply, () => {
      const account = namedAccount(state, request, { write: true })
      if (!account.enabled) throw new AccountProblem(409, '账号已停用，启用后才能登录')
      if (sessions.loginInProgress(account)) throw new AccountProblem(409, '该账号正在登录')
      void sessions.startLogin(account)
      return sessions.loginStatus(account)
    }),
  )

  app.delete<Route>('/accounts/:platform/:id/login', async (request, reply) =>
    answering(reply, () => {
      const status = sessions.cancelLogin(namedAccount(state, request, { write: true }))
      if (status === 'not-running') throw new AccountProblem(409, '当前没有进行中的登录')
      return status
    }),
  )

  app.post<Route>('/accounts/:platform/:id/login/captcha', async (request, reply) =>
    answering(reply, () => {
      const account = namedAccount(state, request, { write: true })
      const code = (request.body as { code?: unknown } | null)?.code
      if (typeof code !== 'string' || [...code.trim()].length !== CAPTCHA_LENGTH) {
        throw new AccountProblem(422, `验证码必须是 ${CAPTCHA_LENGTH} 位`)
      }
      const status = sessions.submitCode(account, code.trim())
      if (status === 'not-waiting') throw new AccountProblem(409, '该账号当前不需要验证码')
      return status
    }),
  )

  app.get<Route>('/accounts/:platform/:id/workbench', async (request, reply) => {
    if (!requireAdmin(request, reply)) return reply
    return answering(reply, () => sessions.workbenchStatus(namedAccount(state, request, { write: false })))
  })

  app.post<Route>('/accounts/:platform/:id/workbench', async (request, reply) => {
    if (!requireAdmin(request, reply)) return reply
    return answering(reply, () =>
      sessions.openWorkbench(namedAccount(state, request, { write: false }), request.query.interrupt === 'true'),
    )
  })

  app.delete<Route>('/accounts/:platform/:id/workbench', async (request, reply) => {
    if (!requireAdmin(request, reply)) return reply
    return answering(reply, () => sessions.closeWorkbench(namedAccount(state, request, { write: false })))
  })
}
