// What the account routes share: reading the space a request acts in and answering refusals.
import type { FastifyReply, FastifyRequest } from 'fastify'
import { callerOf } from '../auth'
import type { SimState } from '../state'
import { AccountProblem, OPERATOR_SPACE, accountStoreOf, type SimAccount } from '../accountStore'

export interface AccountParams {
  platform: string
  id: string
}

export interface AccountQuery {
  user_id?: string
  platform?: string
  include_disabled?: string
  current_platform?: string
  current_account_id?: string
  interrupt?: string
}

export type AccountRequest = FastifyRequest<{ Params: AccountParams; Querystring: AccountQuery }>

/** Runs a route body; an `AccountProblem` becomes its status with `detail` as the message. */
export async function answering(reply: FastifyReply, body: () => unknown): Promise<unknown> {
  try {
    return await body()
  } catch (caught) {
    if (caught instanceof AccountProblem) return reply.code(caught.status).send({ detail: caught.message })
    throw caught
  }
}

/** The space a write lands in: the operator may name any space, a user space only its own. */
export function writeSpace(state: SimState, request: FastifyRequest<{ Querystring: AccountQuery }>): string {
  const { user } = callerOf(request)
  const named = request.query.user_id?.trim() || undefined
  if (user.role === 'admin') {
    if (named && !state.users.has(named)) throw new AccountProblem(404, `用户空间 ${named} 不存在`)
    return named ?? OPERATOR_SPACE
  }
  if (named && named !== user.id) throw new AccountProblem(403, '无权操作其他用户空间的账号')
  return user.id
}

/** The account a path names, as the caller may reach it. */
export function namedAccount(state: SimState, request: AccountRequest, options: { write: boolean }): SimAccount {
  const { platform, id } = request.params
  const { account, copy } = accountStoreOf(state).resolve(callerOf(request), platform, id, request.query.user_id)
  if (copy && options.write) throw new AccountProblem(403, '共享给你的账号不能在这里修改')
  return account
}
