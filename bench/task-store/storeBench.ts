// Task store benchmark: realtime updates applied to a store holding 5,000 tasks, and the
// full-load merge of 5,000 tasks, in Node. Prints a table.
import { performance } from 'node:perf_hooks'

// Build-time constants the bundler would fill in.
Object.assign(globalThis, {
  __KOVRA_APP_VERSION__: 'bench',
  __KOVRA_DEFAULT_API_URL__: '',
  __KOVRA_API_URL__: '',
  __KOVRA_TOKEN__: '',
  __KOVRA_LOCK_SERVER_CONFIG__: '',
  __KOVRA_ENABLE_ADMIN_LOGIN__: '',
})

const { createPinia, setActivePinia } = await import('pinia')
const { effect } = await import('vue')
const { useTasksStore } = await import('../../interface/stores/tasks/store')
const { mergeTaskList } = await import('../../interface/stores/tasks/mergeTaskList')
const { adoptConnection } = await import('../../interface/core/connection')
const { startSim } = await import('../../sim/server')
const { taskQueueOf } = await import('../../sim/taskQueue')
type TaskRecord = import('../../interface/stores/tasks/taskRecord').TaskRecord

const TASKS = 5000
const EVENTS = 10000
const MERGES = 20
const STATUSES = ['pending', 'processing', 'processing', 'completed', 'failed', 'success', 'debugging', 'cancelled']

function timestamp(second: number): string {
  const date = new Date(Date.UTC(2026, 0, 1) + second * 1000)
  return date.toISOString().slice(0, 19).replace('T', ' ')
}

function task(id: number, second: number, status = 'pending'): TaskRecord {
  return {
    id,
    type: id % 3 === 0 ? 'publish-content' : 'publish-item',
    title: `任务 ${id}`,
    status,
    status_phase: status === 'processing' ? 'publishing' : undefined,
    created_at: timestamp(0),
    updated_at: timestamp(second),
    platform: ['qn', 'dy', 'pdd'][id % 3],
    account: `account-${id % 40}`,
    user_id: 'admin',
    price: '99 109',
    colors: ['黑', '白'],
    size: ['S', 'M', 'L'],
    input_paths: [`uploads/${id}/a.jpg`, `uploads/${id}/b.jpg`],
  }
}

function initialList(): TaskRecord[] {
  return Array.from({ length: TASKS }, (_, index) => task(TASKS - index, 1))
}

/** A pseudo-random but repeatable order of ids. */
function* ids(count: number): Generator<number> {
  let seed = 12345
  for (let n = 0; n < count; n += 1) {
    seed = (seed * 1103515245 + 12345) >>> 0
    yield (seed % TASKS) + 1
  }
}

interface Row {
  case: string
  operations: number
  totalMs: number
  perSecond: number
  longestMs: number
}

function applyEvents(label: string, watch: boolean): Row {
  setActivePinia(createPinia())
  const store = useTasksStore()
  store.tasks = initialList()
  // With a watcher the summary is recomputed after every event, as a shown board does.
  const stop = watch ? effect(() => store.summary.total) : null
  let longest = 0
  let second = 2
  const started = performance.now()
  for (const id of ids(EVENTS)) {
    const update = task(id, second, STATUSES[second % STATUSES.length])
    second += 1
    const before = performance.now()
    store.applyRealtimeTask(update)
    if (watch) void store.summary.queued
    longest = Math.max(longest, performance.now() - before)
  }
  const total = performance.now() - started
  stop?.effect.stop()
  return { case: label, operations: EVENTS, totalMs: total, perSecond: (EVENTS / total) * 1000, longestMs: longest }
}

function merges(): Row {
  setActivePinia(createPinia())
  const store = useTasksStore()
  store.tasks = initialList()
  let longest = 0
  let total = 0
  for (let round = 0; round < MERGES; round += 1) {
    // Every other answer is older than what the store holds, so both branches of the rule run.
    const answer = Array.from({ length: TASKS }, (_, index) => task(TASKS - index, round % 2 === 0 ? 0 : 100 + round))
    // What refresh() does with an answer once it has arrived.
    const before = performance.now()
    store.tasks = mergeTaskList(store.tasks, answer)
    const took = performance.now() - before
    total += took
    longest = Math.max(longest, took)
  }
  return {
    case: `full merge of ${TASKS} tasks (in memory)`,
    operations: MERGES,
    totalMs: total,
    perSecond: (MERGES / total) * 1000,
    longestMs: longest,
  }
}

async function refreshes(): Promise<Row> {
  const sim = await startSim({ port: 0, seed: 'empty', speed: 1 })
  try {
    const queue = taskQueueOf(sim.state)
    for (let id = 1; id <= TASKS; id += 1)
      queue.add(
        {
          ...task(id, 1),
          type: 'publish-item',
          title: `任务 ${id}`,
          status: 'completed',
          platform: 'qn',
          account: 'a',
          user_id: 'admin',
          user_display_name: '管理员',
        } as never,
        false,
      )
    adoptConnection({ baseUrl: sim.url, token: sim.state.operatorToken, authMode: 'admin' })
    setActivePinia(createPinia())
    const store = useTasksStore()
    await store.refresh()
    let longest = 0
    const rounds = 10
    const started = performance.now()
    for (let round = 0; round < rounds; round += 1) {
      const before = performance.now()
      await store.refresh({ silent: true })
      longest = Math.max(longest, performance.now() - before)
    }
    const total = performance.now() - started
    return {
      case: `refresh() of ${TASKS} tasks from the sim (HTTP + merge)`,
      operations: rounds,
      totalMs: total,
      perSecond: (rounds / total) * 1000,
      longestMs: longest,
    }
  } finally {
    await sim.close()
  }
}

// One untimed pass warms the JIT.
applyEvents('warm-up', false)

const rows: Row[] = [
  applyEvents(`${EVENTS} task.updated into ${TASKS} tasks`, false),
  applyEvents(`${EVENTS} task.updated, summary watched`, true),
  merges(),
  await refreshes(),
]

const header = ['case', 'operations', 'total ms', 'per second', 'longest single ms']
const cells = rows.map((row) => [
  row.case,
  String(row.operations),
  row.totalMs.toFixed(1),
  Math.round(row.perSecond).toLocaleString('en-US'),
  row.longestMs.toFixed(2),
])
const widths = header.map((title, column) => Math.max(title.length, ...cells.map((line) => line[column].length)))
const line = (values: string[]) =>
  `| ${values.map((value, column) => (column === 0 ? value.padEnd(widths[column]) : value.padStart(widths[column]))).join(' | ')} |`
console.log(line(header))
console.log(`|${widths.map((width, column) => (column === 0 ? '-'.repeat(width + 2) : `${'-'.repeat(width + 1)}:`)).join('|')}|`)
for (const values of cells) console.log(line(values))
