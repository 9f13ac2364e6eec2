import { describe, expect, it } from 'vitest'
import { toggleIcon, toggleTitle, workerTone, type WorkerFacts } from './workerView'
import { announcedVersion, relayCard } from './connectionView'

const facts = (overrides: Partial<WorkerFacts>): WorkerFacts => ({
  ready: true,
  admin: true,
  state: 'running',
  workerPaused: false,
  queueControlPending: false,
  pending: null,
  busy: false,
  hovered: false,
  ...overrides,
})

describe('worker button', () => {
  it('shows a non-operator no change on hover', () => {
    const plain = facts({ admin: false, state: 'running' })
    const hovering = { ...plain, hovered: true }
    expect([toggleIcon(hovering), toggleTitle(hovering)]).toEqual([toggleIcon(plain), toggleTitle(plain)])
    expect(toggleTitle(hovering)).toBe('机器人空闲')
  })

  it('offers the opposite action to a hovering operator', () => {
    expect([toggleIcon(facts({ hovered: true })), toggleTitle(facts({ hovered: true }))]).toEqual(['square', '停止机器人'])
    const paused = facts({ hovered: true, state: 'paused', workerPaused: true })
    expect([toggleIcon(paused), toggleTitle(paused)]).toEqual(['play', '启动机器人'])
  })

  it('pulses amber with 机器人停止中 while a pause is pending', () => {
    const pausing = facts({ pending: 'pausing' })
    expect(workerTone(pausing)).toEqual({ tone: 'amber', pulse: true })
    expect(toggleTitle(pausing)).toBe('机器人停止中')
    expect(toggleTitle({ ...pausing, admin: false })).toBe('机器人暂停中')
  })

  it.each([
    ['an idle operator', facts({ workerPaused: true }), '机器人空闲中'],
    ['a busy operator', facts({ workerPaused: true, busy: true }), '机器人运行中'],
    ['another user', facts({ workerPaused: true, admin: false }), '机器人已暂停'],
  ])('counts a running worker with paused control as paused for %s', (_who, state, title) => {
    expect(toggleTitle(state)).toBe(title)
  })

  it.each([
    ['offline', facts({ ready: false, state: 'unknown' }), 'alert', '机器人状态未知'],
    ['stopped', facts({ state: 'stopped' }), 'power-off', '机器人已关闭'],
    ['stopping', facts({ state: 'stopping' }), 'square', '机器人停止中'],
    ['busy', facts({ busy: true }), 'activity', '机器人运行中'],
    ['resuming', facts({ state: 'paused', workerPaused: true, queueControlPending: true }), 'play', '正在启动机器人'],
  ])('%s shows %s and %s', (_case, state, icon, title) => {
    expect([toggleIcon(state), toggleTitle(state)]).toEqual([icon, title])
  })
})

describe('relay card and announced version', () => {
  it.each([
    [false, { enabled: true, status: 'ready', public_url: 'https://r' }, '中转服务未就绪', 'amber'],
    [true, { enabled: false }, '中转服务未开启', 'grey'],
    [true, { enabled: true, status: 'error' }, '中转服务未就绪', 'amber'],
    [true, { enabled: true, status: 'Connected' }, '中转服务缺少地址', 'amber'],
    [true, { enabled: true, public_url: 'https://r' }, '中转服务可用', 'green'],
  ])('ready %s with relay %o reads %s in %s', (ready, relay, title, tone) => {
    expect(relayCard(ready, { relay })).toMatchObject({ title, tone })
  })

  it('spins for an enabled relay that is not usable yet', () => {
    expect(relayCard(true, { relay: { enabled: true, status: 'error' } }).mark).toBe('spin')
  })

  it.each([
    [{ update: { available: true, version: '1.1.0' } }, '1.1.0'],
    [{ update: { available: true, version: '' }, latest_version: '1.2.0' }, '1.2.0'],
    [{ update_available: true, latest_version: '1.3.0' }, '1.3.0'],
    [{ update: { available: false, version: '9' } }, null],
  ])('%o announces %s', (info, version) => {
    expect(announcedVersion(true, info)).toBe(version)
    expect(announcedVersion(false, info)).toBeNull()
  })
})
