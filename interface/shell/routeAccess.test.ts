import { describe, expect, it } from 'vitest'
import { isPathAllowed } from './routeAccess'
import { isNavItemActive, visibleNavItems } from './navigation'
import { registerSettingsReloader, reloadAllSettings } from '@/ui/settingsReloaders'
import { pageCacheKey } from './router'

describe('route guard', () => {
  const none = { platformEnabled: false, processingEnabled: true }
  const noProcessing = { platformEnabled: true, processingEnabled: false }
  it.each([
    ['/', none, false],
    ['/new/publish-item', none, false],
    ['/tasks', none, false],
    ['/accounts', none, false],
    ['/processor', none, false],
    ['/settings', none, true],
    ['/processor', noProcessing, false],
    ['/tasks', noProcessing, true],
  ])('%s with %o allowed: %s', (path, access, allowed) => {
    expect(isPathAllowed(path, access)).toBe(allowed)
  })

  it('shows only 设置 without platforms and hides 素材处理 without processing', () => {
    expect(visibleNavItems(false, true).map((item) => item.label)).toEqual(['设置'])
    expect(visibleNavItems(true, false).map((item) => item.label)).toEqual(['工作台', '任务队列', '账号管理', '设置'])
  })

  it.each([
    ['/', '/', true],
    ['/', '/tasks', false],
    ['/tasks', '/tasks', true],
    ['/settings', '/settings?tab=server', true],
  ])('item %s is active on %s: %s', (path, current, active) => {
    expect(isNavItemActive({ path }, current)).toBe(active)
  })
})

describe('kept pages', () => {
  it('keeps one editor per new-task type and one page per other route', () => {
    expect(pageCacheKey({ name: 'new-task', params: { type: 'publish-item' } })).toBe('new-task:publish-item')
    expect(pageCacheKey({ name: 'new-task', params: { type: 'publish-content' } })).toBe('new-task:publish-content')
    expect(pageCacheKey({ name: 'tasks', params: {} })).toBe('tasks')
  })
})

describe('settings reload registry', () => {
  it('starts every reloader at once, waits for all, fails with a failure, and forgets removed ones', async () => {
    const started: string[] = []
    let finishSlow: () => void = () => undefined
    const removeSlow = registerSettingsReloader(() => {
      started.push('slow')
      return new Promise<void>((resolve) => (finishSlow = resolve))
    })
    const removeFailing = registerSettingsReloader(() => {
      started.push('failing')
      throw new Error('模型设置加载失败')
    })
    let settled = false
    const reload = reloadAllSettings().finally(() => (settled = true))
    await Promise.resolve()
    await Promise.resolve()
    expect(started).toEqual(['slow', 'failing'])
    expect(settled).toBe(false)
    finishSlow()
    await expect(reload).rejects.toThrow('模型设置加载失败')
    removeFailing()
    removeSlow()
    await expect(reloadAllSettings()).resolves.toBeUndefined()
  })
})
