import { describe, expect, it } from 'vitest'
import { mount } from '@vue/test-utils'
import Select from './Select.vue'

const options = [
  { label: '淘宝', value: 'qn' },
  { label: '抖店', value: 'dy' },
]

describe('Select', () => {
  it.each([
    ['the current option', 'dy', '抖店'],
    ['the first option for a value outside the list', 'tb', '淘宝'],
  ])('shows %s', (_case, modelValue, label) => {
    const wrapper = mount(Select, { props: { modelValue, options } })
    expect(wrapper.find('[data-select-label]').text()).toBe(label)
  })

  it('emits the chosen value and closes; a disabled select never opens', async () => {
    const wrapper = mount(Select, { props: { modelValue: 'qn', options }, attachTo: document.body })
    await wrapper.find('button').trigger('click')
    await wrapper.findAll('[role="option"]')[1].trigger('click')
    expect(wrapper.emitted('update:modelValue')).toEqual([['dy']])
    expect(wrapper.find('[role="listbox"]').exists()).toBe(false)

    await wrapper.setProps({ disabled: true })
    await wrapper.find('button').trigger('click')
    expect(wrapper.find('[role="listbox"]').exists()).toBe(false)
    wrapper.unmount()
  })
})
