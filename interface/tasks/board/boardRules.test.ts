// Filtering, log text and floating placement: the board's remaining pure rules.
import { describe, expect, it } from 'vitest'
import { boardListKeeper, filterAndSortTasks, type BoardFilter } from './boardFilter'
import { anchoredMenuPosition, errorTooltipPosition, rowMenuPosition } from './floatingPlacement'
import { logPieces, taskLogText } from './taskLogText'

describe('filters', () => {
  const statuses = ['pending', 'waiting', 'processing', 'debugging', 'completed', 'success', 'failed', 'cancelled', 'mystery']
  const tasks = statuses.map((status, index) => ({ id: index + 1, status }))

  it.each<[BoardFilter, string[]]>([
    ['all', ['mystery', 'cancelled', 'failed', 'success', 'completed', 'debugging', 'processing', 'waiting', 'pending']],
    ['active', ['debugging', 'processing', 'waiting', 'pending']],
    ['completed', ['success', 'completed']],
    ['failed', ['cancelled', 'failed', 'debugging']],
  ])('%s shows, newest first: %j', (filter, expected) => {
    expect(filterAndSortTasks(tasks, filter).map((task) => task.status)).toEqual(expected)
  })
})

describe('the board list kept up to date against filtering and sorting it all again', () => {
  type Task = { id: number; status: string; title?: string }
  const FILTERS: BoardFilter[] = ['all', 'active', 'completed', 'failed']
  const STATUSES = ['pending', 'waiting', 'processing', 'debugging', 'completed', 'success', 'failed', 'cancelled']
  // Ids out of order, as a server list and realtime insertions leave them.
  const start = (): Task[] => [7, 3, 12, 1, 9, 4, 15, 2, 11, 6].map((id, index) => ({ id, status: STATUSES[index % STATUSES.length] }))
  const replaced = (list: Task[], index: number, change: Partial<Task>) =>
    list.map((task, at) => (at === index ? { ...task, ...change } : task))

  it.each<{ case: string; steps: Array<(list: Task[]) => Task[]> }>([
    { case: 'a task changes status into the filter', steps: [(list) => replaced(list, 0, { status: 'processing' })] },
    {
      case: 'a task leaves the filter',
      steps: [(list) => replaced(list, 4, { status: 'cancelled' }), (list) => replaced(list, 2, { status: 'success' })],
    },
    { case: 'a record changes, its status stays', steps: [(list) => replaced(list, 6, { title: 'new' })] },
    { case: 'a new task in front, newest', steps: [(list) => [{ id: 20, status: 'pending' }, ...list]] },
    { case: 'a new task in front with an old id', steps: [(list) => [{ id: 5, status: 'failed' }, ...list]] },
    { case: 'a new task repeating an id', steps: [(list) => [{ id: 9, status: 'failed' }, ...list]] },
    {
      case: 'a repeated id then changes',
      steps: [(list) => [{ id: 9, status: 'pending' }, ...list], (list) => replaced(list, 5, { status: 'waiting' })],
    },
    { case: 'a task removed', steps: [(list) => list.filter((task) => task.id !== 12)] },
    { case: 'tasks appended at the end', steps: [(list) => [...list, { id: 30, status: 'pending' }]] },
    { case: 'every task changes', steps: [(list) => list.map((task) => ({ ...task, status: 'completed' }))] },
    { case: 'nothing changes', steps: [(list) => list] },
    {
      case: 'fifty updates in a row, each replacing or adding one task',
      steps: Array.from(
        { length: 50 },
        (_, n) => (list: Task[]) =>
          n % 7 === 3
            ? [{ id: 100 + n, status: STATUSES[n % 8] }, ...list]
            : replaced(list, (n * 5) % list.length, { status: STATUSES[(n * 3) % 8] }),
      ),
    },
  ])('$case: same rows in the same order', ({ steps }) => {
    for (const filter of FILTERS) {
      const keep = boardListKeeper<Task>()
      let list = start()
      expect(keep(list, filter)).toEqual(filterAndSortTasks(list, filter))
      for (const step of steps) {
        list = step(list)
        const kept = keep(list, filter)
        const full = filterAndSortTasks(list, filter)
        // The same records, not equal copies: rows are keyed and compared by record.
        expect(kept.length).toBe(full.length)
        kept.forEach((task, index) => expect(task).toBe(full[index]))
      }
    }
  })

  it('follows a change of filter over the same list', () => {
    const keep = boardListKeeper<Task>()
    const list = start()
    for (const filter of [...FILTERS, ...FILTERS.slice().reverse()]) expect(keep(list, filter)).toEqual(filterAndSortTasks(list, filter))
  })
})

describe('log text', () => {
  it.each([
    {
      case: 'a plain entry',
      entries: [{ created_at: '2024-05-01T08:09:10', level: 'INFO', message: '开始发布' }],
      text: '2024-05-01 08:09 [INFO] 开始发布',
    },
    {
      case: 'every detail, with the raw message, error type and stack',
      entries: [
        {
          created_at: '2024-05-01 08:09:10',
          level: 'ERROR',
          stage: 'publish',
          message: '上传失败',
          source: 'worker',
          details: {
            duration_ms: 1200,
            since_previous_ms: 0,
            function: 'upload',
            line: '42',
            action: 'click',
            result: 'timeout',
            原始信息: 'upload timed out',
            错误类型: 'TimeoutError',
            堆栈: 'at upload (a.ts:42)\n\nat run (b.ts:7)\n',
          },
        },
      ],
      text: [
        '2024-05-01 08:09 [ERROR] [publish] 上传失败 来源=worker 耗时=1200ms 间隔=0ms 位置=upload:42 动作=click 结果=timeout',
        '    原始信息=upload timed out',
        '    错误类型=TimeoutError',
        '    at upload (a.ts:42)',
        '    at run (b.ts:7)',
      ].join('\n'),
    },
    {
      case: 'a half-known place, a raw message equal to the message, two blocks',
      entries: [
        { created_at: '2024-05-01 08:00:00', level: 'WARN', message: '重试', details: { line: '9', 原始信息: '重试' } },
        { created_at: '2024-05-01 08:01:00', level: 'INFO', message: '完成' },
      ],
      text: '2024-05-01 08:00 [WARN] 重试 位置=-:9\n2024-05-01 08:01 [INFO] 完成',
    },
  ])('$case', ({ entries, text }) => {
    expect(taskLogText(entries)).toBe(text)
  })
})

describe('floating placement', () => {
  const viewport = { width: 1280, height: 820 }

  it.each([
    ['room everywhere', { x: 100, y: 100 }, false, { x: 100, y: 100 }],
    ['bottom-right corner, short menu', { x: 1275, y: 815 }, false, { x: 1130, y: 660 }],
    ['bottom-right corner, menu with log', { x: 1275, y: 815 }, true, { x: 1120, y: 620 }],
    ['exactly fitting', { x: 1140, y: 670 }, false, { x: 1140, y: 670 }],
  ])('row menu: %s', (_case, pointer, showsLog, expected) => {
    expect(rowMenuPosition(pointer, showsLog, viewport)).toEqual(expected)
  })

  // A 32 px "更多" button; the short menu is 140 x 150, the one with the log entry 150 x 190.
  const button = (left: number, top: number) => ({ left, top, right: left + 32, bottom: top + 32 })
  const short = { width: 1280, height: 200 }
  it.each([
    ['room below: under the button, right edges lined up', button(1200, 100), false, viewport, { x: 1092, y: 136 }],
    ['near the bottom: above the button', button(1200, 700), false, viewport, { x: 1092, y: 546 }],
    ['near the bottom, menu with log: above, wider', button(1200, 700), true, viewport, { x: 1082, y: 506 }],
    ['button at the left edge: kept 10 px inside', button(20, 100), false, viewport, { x: 10, y: 136 }],
    ['window too short for either side: 10 px from the top', button(1200, 60), true, short, { x: 1082, y: 10 }],
  ])('row menu from its button: %s', (_case, anchor, showsLog, window, expected) => {
    expect(anchoredMenuPosition(anchor, showsLog, window)).toEqual(expected)
  })

  it.each([
    [
      { x: 10, y: 10 },
      { x: 24, y: 26 },
    ],
    [
      { x: 1200, y: 800 },
      { x: 940, y: 680 },
    ],
  ])('error tooltip at %j sits at %j', (pointer, expected) => {
    expect(errorTooltipPosition(pointer, viewport)).toEqual(expected)
  })
})

describe('log pieces', () => {
  it('keeps each key=value pair whole and everything else as it is', () => {
    const text = '12:00 [INFO] 上传完成 status=排队中 path=/a b=\n= x=1'
    const pieces = logPieces(text)
    expect(pieces.map((piece) => piece.text).join('')).toBe(text)
    expect(pieces.filter((piece) => piece.pair).map((piece) => piece.text)).toEqual(['status=排队中', 'path=/a', 'x=1'])
  })
})
