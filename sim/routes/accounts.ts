// Seller accounts over HTTP: list, create, validate, edit, delete and share. Every change is
// announced as `accounts.updated` to the owner's space, the spaces it is shared with and the operator.
import type { FastifyPluginAsync } from 'fastify'
import { callerOf, requireAdmin } from '../auth'
import type { SimState } from '../state'
import { AccountProblem, OPERATOR_SPACE, SHARED_USERS_MAX, accountStoreOf, readAccountWrite, type SimAccount } from '../accountStore'
import { accountSessionsOf } from '../accountSessions'
import { answering, namedAccount, writeSpace, type AccountParams, type AccountQuery } from './accountsRequest'

type Route = { Params: AccountParams; Querystring: AccountQuery }

export const accountRoutes: FastifyPluginAsync<{ state: SimState }> = async (app, { state }) => {
  const store = accountStoreOf(state)
  const sessions = accountSessionsOf(state)
  // Before the server waits for open requests: creations waiting on a login end now.
  app.addHook('preClose', async () => sessions.close())

  const announce = (...accounts: SimAccount[]) => {
    const userIds = [...new Set(accounts.flatMap((account) => store.audience(account).userIds))]
    state.broadcast('accounts.updated', {}, { userIds })
  }

  app.get<{ Querystring: AccountQuery }>('/accounts', async (request, reply) =>
    answering(reply, () => {
      const { user } = callerOf(request)
      const { platform, include_disabled: includeDisabled } = request.query
      const named = request.query.user_id?.trim() || undefined
      let rows: Array<{ account: SimAccount; copy: boolean }>
      if (user.role === 'admin') {
        rows = named ? store.seenBy(named) : store.all().map((account) => ({ account, copy: false }))
      } else {
        if (named && named !== user.id) throw new AccountProblem(403, '无权查看其他用户空间的账号')
        rows = store.seenBy(user.id)
      }
      return rows
        .filter(({ account }) => (!platform || account.platform === platform) && (includeDisabled === 'true' || account.enabled))
        .map(({ account, copy }) => store.view(account, copy))
    }),
  )

  app.post<{ Querystring: AccountQuery }>('/accounts', async (request, reply) =>
    answering(reply, async () => {
      const space = writeSpace(state, request)
      const record = readAccountWrite(request.body)
      store.checkDuplicates(space, record)
      const account = store.add({ ...record, owner: space })
      announce(account)
      if (!account.enabled) return reply.code(201).send(store.view(account, false))
      // An enabled account is kept only once its first login has succeeded.
      const ended = await sessions.startLogin(account)
      if (ended === 'success') return reply.code(201).send(store.view(account, false))
      const message = sessions.loginMessage(account)
      if (store.all().includes(account)) {
        store.remove(account)
        sessions.forget(account)
        announce(account)
      }
      throw new AccountProblem(ended === 'cancelled' ? 409 : 400, message)
    }),
  )

  app.post<{ Querystring: AccountQuery }>('/accounts/validate', async (request, reply) =>
    answering(reply, () => {
      const space = writeSpace(state, request)
      const record = readAccountWrite(request.body)
      const { current_platform: currentPlatform, current_account_id: currentId } = request.query
      const current = currentPlatform && currentId ? store.find(space, currentPlatform, currentId) : undefined
      if (current && current.id !== record.id && callerOf(request).user.role !== 'admin') {
        throw new AccountProblem(403, '只有管理员可以修改账号别名')
      }
      store.checkDuplicates(space, record, current)
      return { ok: true }
    }),
  )

  app.put<Route>('/accounts/:platform/:id', async (request, reply) =>
    answering(reply, () => {
      const account = namedAccount(state, request, { write: true })
      const record = readAccountWrite(request.body)
      if (record.id !== account.id && callerOf(request).user.role !== 'admin') {
        throw new AccountProblem(403, '只有管理员可以修改账号别名')
      }
      store.checkDuplicates(account.owner, record, account)
      // Changed in place: the login state and workbench follow a renamed account.
      Object.assign(account, record)
      announce(account)
      return store.view(account, false)
    }),
  )

  app.delete<Route>('/accounts/:platform/:id', async (request, reply) =>
    answering(reply, () => {
      const account = namedAccount(state, request, { write: true })
      store.remove(account)
      sessions.forget(account)
      announce(account)
      return reply.code(204).send()
    }),
  )

  app.post<Route>('/accounts/:platform/:id/authorizations', async (request, reply) => {
    if (!requireAdmin(request, reply)) return reply
    return answering(reply, () => {
      const account = namedAccount(state, request, { write: true })
      const userIds = (request.body as { user_ids?: unknown } | null)?.user_ids
      if (!Array.isArray(userIds) || !userIds.every((userId) => typeof userId === 'string')) {
        throw new AccountProblem(422, 'user_ids 必须是用户 ID 列表')
      }
      if (userIds.length > SHARED_USERS_MAX) throw new AccountProblem(422, `一次最多授权 ${SHARED_USERS_MAX} 个用户`)
      const granted = [...new Set(userIds.map((userId) => userId.trim()))].filter((userId) => userId !== account.owner)
      for (const userId of granted) {
        const user = state.users.get(userId)
        if (!user || userId === OPERATOR_SPACE) throw new AccountProblem(422, `用户空间 ${userId} 不存在`)
        if (user.status === 'disabled' && !account.granted.includes(userId)) throw new AccountProblem(422, `用户空间 ${user.name} 已停用`)
      }
      const before = { ...account, granted: account.granted }
      account.granted = granted
      announce(before, account)
      return store.view(account, false)
    })
  })
}
