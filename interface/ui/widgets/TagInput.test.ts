import { describe, expect, it } from 'vitest'
import { mount } from '@vue/test-utils'
import { defineComponent, h, nextTick, ref } from 'vue'
import TagInput from './TagInput.vue'

/** Mounts a field inside a parent that takes every emitted list, as `v-model` would. */
function mountBound({ modelValue, ...props }: { modelValue: string[] } & Record<string, unknown>) {
  const tags = ref(modelValue)
  const emitted: string[][] = []
  const Parent = defineComponent(
    () => () =>
      h(TagInput, {
        ...props,
        modelValue: tags.value,
        'onUpdate:modelValue': (next: string[]) => {
          emitted.push(next)
          tags.value = next
        },
      }),
  )
  const wrapper = mount(Parent)
  return Object.assign(wrapper, {
    tags,
    emitted,
    setList: async (list: string[]) => {
      tags.value = list
      await nextTick()
    },
  })
}

const shownTags = (wrapper: ReturnType<typeof mountBound>) => wrapper.findAll('[data-tag]').map((tag) => tag.text())

function paste(wrapper: ReturnType<typeof mountBound>, text: string) {
  const event = new Event('paste', { bubbles: true, cancelable: true }) as ClipboardEvent
  Object.defineProperty(event, 'clipboardData', { value: { getData: () => text } })
  wrapper.find('input').element.dispatchEvent(event)
  return event
}

describe('TagInput', () => {
  it('keeps only the first maxTags parts of a pasted list', async () => {
    const wrapper = mountBound({ modelValue: [], maxTags: 6, numericOnly: true })
    const event = paste(wrapper, '11 22 33 44 55 66 77 88')
    await nextTick()
    expect(event.defaultPrevented).toBe(true)
    expect(wrapper.tags.value).toEqual(['11', '22', '33', '44', '55', '66'])
    expect(wrapper.find('input').element.value).toBe('')
  })

  it('pastes at the caret and commits the whole result', async () => {
    const wrapper = mountBound({ modelValue: ['1'] })
    const input = wrapper.find('input')
    await input.setValue('ab')
    input.element.setSelectionRange(1, 1)
    paste(wrapper, 'x，y\nz')
    await nextTick()
    expect(wrapper.tags.value).toEqual(['1', 'ax', 'y', 'zb'])
  })

  it('normalises a numeric list given from outside and emits it back', async () => {
    const wrapper = mountBound({ modelValue: ['12a', '', '34'], numericOnly: true })
    await nextTick()
    expect(wrapper.emitted).toEqual([['12', '34']])
    expect(shownTags(wrapper)).toEqual(['12', '34'])
  })

  it('commits the parts before the last separator while typing, refusing blanks and repeats', async () => {
    const wrapper = mountBound({ modelValue: ['a'] })
    const input = wrapper.find('input')
    await input.setValue('a, b,,c')
    expect(wrapper.tags.value).toEqual(['a', 'b'])
    expect(input.element.value).toBe('c')
    await input.trigger('keydown', { key: 'Enter' })
    expect(wrapper.tags.value).toEqual(['a', 'b', 'c'])
  })

  it('drops letters from typed text with numericOnly', async () => {
    const wrapper = mountBound({ modelValue: [], numericOnly: true })
    const input = wrapper.find('input')
    await input.setValue('4x5 6')
    expect(wrapper.tags.value).toEqual(['45'])
    expect(input.element.value).toBe('6')
  })

  it('removes the last tag on the second Backspace, and any other key disarms', async () => {
    const wrapper = mountBound({ modelValue: ['a', 'b'] })
    const input = wrapper.find('input')
    await input.trigger('keydown', { key: 'Backspace' })
    expect(wrapper.tags.value).toEqual(['a', 'b'])
    await input.trigger('keydown', { key: 'Shift' })
    await input.trigger('keydown', { key: 'Backspace' })
    expect(wrapper.tags.value).toEqual(['a', 'b'])
    await input.trigger('keydown', { key: 'Backspace' })
    expect(wrapper.tags.value).toEqual(['a'])
  })

  it('empties the typed text when the list is cleared from outside', async () => {
    const wrapper = mountBound({ modelValue: ['a'] })
    await wrapper.find('input').setValue('half')
    await wrapper.setList([])
    expect(wrapper.find('input').element.value).toBe('')
  })
})
