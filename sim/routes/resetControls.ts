// Test control, only with --test-controls: the next queue reset reports these cleanup failures
// (an empty list still makes it incomplete).
import type { FastifyPluginAsync } from 'fastify'
import type { SimState } from '../state'
import { plannedResetFailures, type CleanupFailure } from '../taskStorage'

function isFailure(value: unknown): value is CleanupFailure {
  if (typeof value !== 'object' || value === null) return false
  const entry = value as Record<string, unknown>
  return (
    typeof entry.target === 'string' && typeof entry.detail === 'string' && (entry.path === undefined || typeof entry.path === 'string')
  )
}

export const resetControlRoutes: FastifyPluginAsync<{ state: SimState }> = async (app, { state }) => {
  app.post<{ Body: { failures?: unknown } }>('/__sim/tasks/reset-failures', async (request, reply) => {
    const failures = request.body?.failures
    if (!Array.isArray(failures) || !failures.every(isFailure)) {
      return reply.code(422).send({ detail: 'failures must be a list of { target, path?, detail }' })
    }
    plannedResetFailures(state).push(
      failures.map(({ target, path, detail }) => ({ target, ...(path === undefined ? {} : { path }), detail })),
    )
    return reply.code(204).send()
  })
}
