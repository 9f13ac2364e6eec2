import { afterEach, describe, expect, it, vi } from 'vitest'
import { flushPromises, mount } from '@vue/test-utils'
import { House, Settings, Store } from 'lucide-vue-next'
import PageActionNav from './PageActionNav.vue'
import { fullLabelsFit, showsLabels } from './pageActionNav'

describe('PageActionNav label thresholds', () => {
  it.each([
    [2, 259, false],
    [2, 260, true],
    [3, 339, false],
    [3, 340, true],
    [4, 440, true],
    [5, 539, false],
    [6, 620, true],
    [7, 699, false],
    [8, 780, true],
  ])('%i items at %i px: labels %s', (count, width, expected) => {
    expect(showsLabels(width, count)).toBe(expected)
  })
})

describe('full labels', () => {
  const settings = ['发布设置', '模型设置', '提示词设置', '模板管理', '素材处理设置', '开发设置', '系统设置']
  it.each([
    // 1280 x 820 and 1600 x 1000 windows: every full label fits its column.
    [1165, true],
    [1480, true],
    // 1024 x 700: "素材处理设置" would be cut, so all stay short.
    [910, false],
  ])('seven settings tabs at %i px: full labels %s', (width, expected) => {
    expect(fullLabelsFit(width, settings)).toBe(expected)
  })
})

describe('PageActionNav', () => {
  afterEach(() => vi.restoreAllMocks())

  const items = [
    { value: 'all', label: '全部平台', shortLabel: '全部', icon: House },
    { value: 'qn', label: '淘宝', platform: 'qn' },
    { value: 'set', label: '设置', icon: Settings },
    { value: 'shop', label: '店铺', icon: Store },
  ]

  // happy-dom does no layout: the strip's width is given here.
  async function mountAtWidth(width: number) {
    vi.spyOn(HTMLElement.prototype, 'getBoundingClientRect').mockReturnValue({ width } as DOMRect)
    const wrapper = mount(PageActionNav, { props: { items, modelValue: 'qn', ariaLabel: '工作台范围' } })
    await flushPromises()
    return wrapper
  }

  it.each([
    [440, ['全部', '淘宝', '设置', '店铺']],
    [439, []],
  ])('at %i px shows the labels %j, full names always for assistive technology', async (width, labels) => {
    const wrapper = await mountAtWidth(width)
    expect(wrapper.findAll('[data-nav-label]').map((label) => label.text())).toEqual(labels)
    expect(wrapper.findAll('button').map((button) => button.attributes('aria-label'))).toEqual(['全部平台', '淘宝', '设置', '店铺'])
    expect(wrapper.find('nav').attributes('aria-label')).toBe('工作台范围')
  })

  it('marks the chosen item pressed and emits every clicked value, the chosen one too', async () => {
    const wrapper = await mountAtWidth(600)
    const buttons = wrapper.findAll('button')
    expect(buttons.map((button) => button.attributes('aria-pressed'))).toEqual(['false', 'true', 'false', 'false'])
    await buttons[1].trigger('click')
    await buttons[0].trigger('click')
    expect(wrapper.emitted('update:modelValue')).toEqual([['qn'], ['all']])
  })
})
