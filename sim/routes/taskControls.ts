// Test controls of the task queue and processing, only under /__sim/ with --test-controls.
import type { FastifyPluginAsync } from 'fastify'
import type { SimState } from '../state'
import { processingOptionLabelsOf, processingPaceOf, type ProcessingPace } from '../processingJobs'
import { taskQueueOf, type SimTask } from '../taskQueue'
import { taskRunnerOf, type RunOutcome } from '../taskRunner'

const OUTCOMES: RunOutcome[] = ['completed', 'failed', 'captcha', 'debugging']

export const taskControlRoutes: FastifyPluginAsync<{ state: SimState }> = async (app, { state }) => {
  const queue = taskQueueOf(state)

  /** Adds a task with exactly the given fields (timestamps included), optionally announced. */
  app.post<{ Body: Partial<SimTask> & { announce?: boolean } }>('/__sim/tasks', async (request, reply) => {
    const { announce = false, ...fields } = request.body ?? {}
    const task = queue.add(
      {
        type: 'publish-item',
        title: '',
        status: 'pending',
        platform: 'qn',
        account: 'qn-flagship',
        user_id: 'admin',
        user_display_name: '管理员',
        ...fields,
      } as SimTask,
      announce,
    )
    return reply.code(201).send(task)
  })

  /** Replaces stored fields as given, without a new `updated_at` and without an event. */
  app.patch<{ Params: { id: string }; Body: Record<string, unknown> }>('/__sim/tasks/:id', async (request, reply) => {
    const task = queue.overwrite(Number(request.params.id), request.body ?? {})
    return task ?? reply.code(404).send({ detail: 'unknown task' })
  })

  /** The outcomes of the next runs of the worker, in order. */
  app.post<{ Body: { outcomes?: unknown } }>('/__sim/task-runner/outcomes', async (request, reply) => {
    const outcomes = request.body?.outcomes
    if (!Array.isArray(outcomes) || !outcomes.every((outcome) => OUTCOMES.includes(outcome))) {
      return reply.code(422).send({ detail: `outcomes must list ${OUTCOMES.join(', ')}` })
    }
    taskRunnerOf(state).scheduleOutcomes(outcomes)
    return reply.code(204).send()
  })

  app.get('/__sim/dashboard/requests', async () => state.resource('dashboard-requests', () => ({ count: 0 })))

  app.put<{ Body: Partial<ProcessingPace> }>('/__sim/processing/pace', async (request) => {
    return Object.assign(processingPaceOf(state), request.body ?? {})
  })

  /** Labels of offered processing choices by value, replacing the built-in ones; an empty record restores them. */
  app.put<{ Body: { labels?: unknown } }>('/__sim/processing/option-labels', async (request, reply) => {
    const labels = request.body?.labels
    if (
      typeof labels !== 'object' ||
      labels === null ||
      Array.isArray(labels) ||
      !Object.values(labels).every((label) => typeof label === 'string')
    ) {
      return reply.code(422).send({ detail: 'labels must map values to texts' })
    }
    const stored = processingOptionLabelsOf(state)
    stored.clear()
    for (const [value, label] of Object.entries(labels as Record<string, string>)) stored.set(value, label)
    return reply.code(204).send()
  })
}
