// Test controls of the account sessions, only under /__sim/ with --test-controls.
import type { FastifyPluginAsync } from 'fastify'
import type { SimState } from '../state'
import { LOGIN_OUTCOMES, accountSessionsOf, type LoginOutcome } from '../accountSessions'

export const accountControlRoutes: FastifyPluginAsync<{ state: SimState }> = async (app, { state }) => {
  /** How the next login ends: `error` or `cancelled` (with an optional message), `success`, or `captcha`. */
  app.post<{ Body: { outcome?: string; message?: string } }>('/__sim/accounts/next-login', async (request, reply) => {
    const { outcome, message } = request.body ?? {}
    if (!LOGIN_OUTCOMES.includes(outcome as LoginOutcome)) {
      return reply.code(422).send({ detail: `outcome must be one of ${LOGIN_OUTCOMES.join(', ')}` })
    }
    accountSessionsOf(state).scheduleLogin(outcome as LoginOutcome, typeof message === 'string' ? message : undefined)
    return reply.code(204).send()
  })
}
