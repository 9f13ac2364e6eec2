import { describe, expect, it } from 'vitest'
import { ref } from 'vue'
import { settingsSaveStatus } from './saveStatus'
import { isDirty, snapshotOf, useSnapshot } from './useSnapshot'

describe('save status', () => {
  it.each([
    [{}, false, null],
    [{ loading: true, dirty: true }, false, '加载中'],
    [{ saving: true, dirty: true }, true, '保存中'],
    [{ dirty: true }, true, '有未保存'],
    [{ saving: true }, false, '保存中'],
  ])('%j', (inputs, saveVisible, label) => {
    const status = settingsSaveStatus(inputs)
    expect(status.activeSaveVisible.value).toBe(saveVisible)
    expect(status.activeSettingsStatusItem.value?.label ?? null).toBe(label)
    expect(status.activeSettingsFooterItems.value).toHaveLength(label ? 1 : 0)
  })

  it('follows its inputs', () => {
    const dirty = ref(false)
    const status = settingsSaveStatus({ dirty })
    expect(status.activeSaveVisible.value).toBe(false)
    dirty.value = true
    expect(status.activeSettingsStatusItem.value).toMatchObject({ key: 'settings-status', tone: 'danger' })
  })
})

describe('dirty tracking', () => {
  it.each([
    ['nothing loaded yet', '', { a: 1 }, false],
    ['the saved record', snapshotOf({ a: 1, b: 'x' }), { a: 1, b: 'x' }, false],
    ['a changed value', snapshotOf({ a: 1 }), { a: 2 }, true],
    ['the same fields in another order', snapshotOf({ a: 1, b: 2 }), { b: 2, a: 1 }, true],
  ])('%s', (_, snapshot, payload, dirty) => {
    expect(isDirty(snapshot, payload)).toBe(dirty)
  })

  it('does not count an edit that normalises back to the saved value', () => {
    const address = ref('http://a')
    const { dirty, take } = useSnapshot(() => ({ base_url: address.value.trim() }))
    expect(dirty.value).toBe(false)
    take()
    address.value = 'http://a '
    expect(dirty.value).toBe(false)
    address.value = 'http://b'
    expect(dirty.value).toBe(true)
  })
})
