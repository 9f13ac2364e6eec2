// The task queue over HTTP: list, create, edit, retry, cancel, code entry, delete, logs and reset.
// A user space sees and acts on its own tasks only; the operator on all.
import type { FastifyPluginAsync, FastifyReply, FastifyRequest } from 'fastify'
import { callerOf, requireAdmin } from '../auth'
import type { SimState } from '../state'
import { taskQueueOf, isDoneStatus, isRunningStatus, type SimTask } from '../taskQueue'
import { cancelTask, taskRunnerOf } from '../taskRunner'
import { pricesForAccount, readNewTaskBody, readTaskEditBody } from '../taskBodies'
import { drawDemoMaterials } from '../seed/demoMaterials'
import { CACHE_BYTES_PER_TASK, finishedTaskCount, plannedResetFailures } from '../taskStorage'
import { accountStoreOf } from '../accountStore'
import { editedAccountRefusal, unusableAccounts } from '../taskAccounts'

interface TaskParams {
  id: string
}

export const taskRoutes: FastifyPluginAsync<{ state: SimState }> = async (app, { state }) => {
  const queue = taskQueueOf(state)
  const runner = taskRunnerOf(state)
  await drawDemoMaterials(state)
  runner.start()
  app.addHook('onClose', async () => runner.close())

  /** The caller's task with that id, or a 404 answer sent. */
  function ownTask(request: FastifyRequest<{ Params: TaskParams }>, reply: FastifyReply): SimTask | null {
    const id = Number(request.params.id)
    const task = Number.isInteger(id) ? queue.get(id) : undefined
    if (!task || !queue.canSee(callerOf(request), task)) {
      void reply.code(404).send({ detail: `任务 ${request.params.id} 不存在` })
      return null
    }
    return task
  }

  app.get('/tasks', async (request) => queue.visibleTo(callerOf(request)))

  app.post('/tasks', async (request, reply) => {
    const read = readNewTaskBody(request.body)
    if ('problems' in read) return reply.code(422).send({ detail: read.problems })
    const { plan } = read
    const { user } = callerOf(request)
    const unknown = unusableAccounts(accountStoreOf(state), callerOf(request), plan.targets)
    if (unknown.length > 0) return reply.code(422).send({ detail: unknown })
    const created = plan.targets.map((target, index) =>
      queue.add({
        ...plan.fields,
        type: plan.type,
        // An item title to be rewritten by the model starts empty; the worker fills it in.
        title: plan.type === 'publish-item' && plan.aiGenerateTitle ? '' : plan.title,
        requested_title: plan.title,
        ai_generate_title: plan.aiGenerateTitle,
        status: 'pending',
        platform: target.platform,
        account: target.account,
        user_id: user.id,
        user_display_name: user.name,
        price: plan.type === 'publish-item' ? pricesForAccount(plan, index) : '',
        headed: user.role === 'admin' && plan.headed,
      }),
    )
    return reply.code(201).send(created.length === 1 ? created[0] : created)
  })

  app.put<{ Params: TaskParams }>('/tasks/:id', async (request, reply) => {
    const task = ownTask(request, reply)
    if (!task) return reply
    if (task.status === 'processing') {
      return reply.code(409).send({ detail: '运行中的任务需要先取消，才可以修改字段。' })
    }
    const read = readTaskEditBody(request.body)
    if ('problems' in read) return reply.code(422).send({ detail: read.problems })
    const changes = { ...read.changes }
    const caller = callerOf(request)
    if (caller.user.role !== 'admin') changes.headed = false
    if ('account' in changes || 'platform' in changes) {
      const target = { platform: String(changes.platform ?? task.platform), account: String(changes.account ?? task.account) }
      const refusal = editedAccountRefusal(state, accountStoreOf(state), caller, task.user_id, target)
      if (refusal) return reply.code(refusal.status).send({ detail: refusal.detail })
    }
    return queue.update(task.id, changes)
  })

  app.post<{ Params: TaskParams }>('/tasks/:id/retry', async (request, reply) => {
    const task = ownTask(request, reply)
    if (!task) return reply
    if (!(task.status === 'failed' || task.status === 'cancelled' || isDoneStatus(task.status))) {
      return reply.code(409).send({ detail: '只有已结束的任务可以重试' })
    }
    queue.log(task.id, 'info', 'queue', '任务已重新加入队列')
    return queue.update(task.id, {
      status: 'pending',
      status_phase: undefined,
      error: undefined,
      started_at: undefined,
      completed_at: undefined,
      captcha_required: undefined,
      captcha_error: undefined,
    })
  })

  app.post<{ Params: TaskParams }>('/tasks/:id/cancel', async (request, reply) => {
    const task = ownTask(request, reply)
    if (!task) return reply
    if (!(isRunningStatus(task.status) || task.status === 'pending' || task.status === 'waiting')) {
      return reply.code(409).send({ detail: '任务已结束，无需取消' })
    }
    return cancelTask(state, task)
  })

  app.post<{ Params: TaskParams }>('/tasks/:id/captcha', async (request, reply) => {
    const task = ownTask(request, reply)
    if (!task) return reply
    const code = (request.body as { code?: unknown } | null)?.code
    if (typeof code !== 'string' || !/^\d{6}$/.test(code.trim())) {
      return reply.code(422).send({ detail: [{ type: 'value_error', loc: ['body', 'code'], msg: '验证码必须是 6 位数字' }] })
    }
    if (task.status !== 'processing' || !task.captcha_required) {
      return reply.code(409).send({ detail: '该任务当前不需要验证码' })
    }
    if (!runner.offerCaptcha(task.id, code.trim())) {
      return reply.code(400).send({ detail: '验证码错误，请重新输入' })
    }
    return { ok: true, task_id: task.id, message: '验证码已提交' }
  })

  app.delete<{ Params: TaskParams; Querystring: { force?: string } }>('/tasks/:id', async (request, reply) => {
    const task = ownTask(request, reply)
    if (!task) return reply
    if (isRunningStatus(task.status) && request.query.force !== 'true') {
      return reply.code(409).send({ detail: '任务正在运行，请先取消或强制删除' })
    }
    runner.abort(task.id)
    queue.remove(task.id)
    return reply.code(204).send()
  })

  app.get<{ Params: TaskParams }>('/tasks/:id/logs', async (request, reply) => {
    const task = ownTask(request, reply)
    if (!task) return reply
    return { enabled: true, logs: queue.logsOf(task.id) }
  })

  app.post('/tasks/reset', async (request, reply) => {
    if (!requireAdmin(request, reply)) return reply
    const running = runner.currentTaskId
    if (running !== null) runner.abort(running)
    const finished = finishedTaskCount(state)
    const deleted = queue.clear()
    // A test may have planned cache files that cannot be removed: the task data is reset anyway.
    const failures = plannedResetFailures(state).shift()
    const freed = failures ? Math.floor(finished / 2) : finished
    return { complete: !failures, deleted_tasks: deleted, freed_bytes: freed * CACHE_BYTES_PER_TASK, cleanup_failures: failures ?? [] }
  })
}
