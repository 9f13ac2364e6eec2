import { afterEach, describe, expect, it } from 'vitest'
import { mount } from '@vue/test-utils'
import { defineComponent, h, ref } from 'vue'
import Modal from './Modal.vue'

const escape = () => document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }))
const dialog = () => document.body.querySelector('[role="dialog"]')

afterEach(() => {
  document.body.innerHTML = ''
})

describe('Modal', () => {
  it('only asks to close: a parent that ignores the request keeps it open', async () => {
    const wrapper = mount(Modal, { props: { open: true, title: '发现新版本' }, attachTo: document.body })
    escape()
    await wrapper.vm.$nextTick()
    expect(wrapper.emitted('close')).toHaveLength(1)
    expect(wrapper.emitted('update:open')).toEqual([[false]])
    expect(dialog()).not.toBeNull()
    wrapper.unmount()
  })

  it('closes when the parent reacts, and a backdrop click does nothing', async () => {
    const Parent = defineComponent(() => {
      const open = ref(true)
      return () => h(Modal, { open: open.value, title: 't', 'onUpdate:open': (value: boolean) => (open.value = value) })
    })
    const wrapper = mount(Parent, { attachTo: document.body })
    ;(document.body.querySelector('[data-modal-backdrop]') as HTMLElement).click()
    await wrapper.vm.$nextTick()
    expect(dialog()).not.toBeNull()
    ;(document.body.querySelector('button[aria-label="关闭"]') as HTMLElement).click()
    await wrapper.vm.$nextTick()
    await new Promise((resolve) => setTimeout(resolve, 250))
    expect(dialog()).toBeNull()
    wrapper.unmount()
  })

  it('gives Escape to the topmost of two open dialogs only', async () => {
    const lower = mount(Modal, { props: { open: true, title: 'lower' }, attachTo: document.body })
    const upper = mount(Modal, { props: { open: true, title: 'upper' }, attachTo: document.body })
    escape()
    expect(upper.emitted('close')).toHaveLength(1)
    expect(lower.emitted('close')).toBeUndefined()
    upper.unmount()
    lower.unmount()
  })

  it('keeps its title as accessible name whichever header it shows', () => {
    const named = (props: { title: string; hideHeader?: boolean }, header?: () => unknown) => {
      const wrapper = mount(Modal, { props: { open: true, ...props }, slots: header ? { header } : {}, attachTo: document.body })
      const panel = dialog()!
      const labelledBy = panel.getAttribute('aria-labelledby')
      const name = labelledBy ? document.getElementById(labelledBy)?.textContent : panel.getAttribute('aria-label')
      wrapper.unmount()
      return name
    }
    expect(named({ title: '任务日志' })).toBe('任务日志')
    expect(named({ title: '任务日志', hideHeader: true })).toBe('任务日志')
    expect(named({ title: '任务日志' }, () => h('strong', '自定义'))).toBe('任务日志')
  })

  it('shows no close button at all when asked to hide it', () => {
    const wrapper = mount(Modal, { props: { open: true, hideHeader: true, hideClose: true }, attachTo: document.body })
    expect(document.body.querySelector('button[aria-label="关闭"]')).toBeNull()
    wrapper.unmount()
  })
})
