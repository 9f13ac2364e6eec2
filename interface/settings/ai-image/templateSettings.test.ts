import { describe, expect, it } from 'vitest'
import { exportFormOf, exportRecordOf } from './exportForm'
import { promptKeyToShow } from './promptKeys'
import { enableForm, templateDraftProblem, type TemplateDraft } from './templateEditor'

const picture = new File(['x'], 'a.png', { type: 'image/png' })
const draft = (change: Partial<TemplateDraft>): TemplateDraft => ({
  name: '街拍',
  sceneSource: 'reference',
  characterSource: 'reference',
  sceneFile: picture,
  characterFile: picture,
  ...change,
})

describe('template save checks', () => {
  it.each([
    ['an empty name', draft({ name: '  ' }), null, '请填写模板名称。'],
    ['both generated', draft({ sceneSource: 'generated', characterSource: 'generated' }), null, '不能同时选择 AI 生成'],
    ['a new template without a scene picture', draft({ sceneFile: null }), null, '需要上传场景图'],
    [
      'an edit keeping its stored pictures',
      draft({ sceneFile: null, characterFile: null }),
      { id: 't', name: 't', preview_path: 'a.jpg', character_reference_path: 'b.jpg' },
      null,
    ],
    // Switching a generated character to reference needs a picture: none is stored.
    [
      'an edit to a reference character without any picture',
      draft({ sceneFile: null, characterFile: null }),
      { id: 't', name: 't', preview_path: 'a.jpg', character_reference_path: '' },
      '需要上传角色参考图',
    ],
  ])('%s', (_case, value, editing, problem) => {
    const found = templateDraftProblem(value, editing)
    if (problem === null) expect(found).toBeNull()
    else expect(found).toContain(problem)
  })

  it('a switch flip sends the state and sources without pictures; a missing state counts as enabled', () => {
    const form = enableForm({ id: 't', name: '旧版', scene_source: 'generated' }, false)
    expect(Object.fromEntries(form.entries())).toEqual({
      name: '旧版',
      enabled: 'false',
      scene_source: 'generated',
      character_source: 'reference',
    })
  })
})

describe('export settings', () => {
  it.each([
    [{}, { output_format: 'jpg', max_file_size_mb: '', image_count: '9', image_aspect_ratio: '3:4' }],
    [
      { image_count: 0, image_aspect_ratio: '', max_file_size_mb: 2.5 },
      { output_format: 'jpg', max_file_size_mb: '2.5', image_count: '9', image_aspect_ratio: '3:4' },
    ],
  ])('reads %j', (config, form) => {
    expect(exportFormOf(config)).toEqual(form)
  })

  it('sends a cleared size limit as null and numbers as numbers, in order', () => {
    expect(
      JSON.stringify(exportRecordOf({ output_format: 'png', max_file_size_mb: ' ', image_count: '6', image_aspect_ratio: '1:1' })),
    ).toBe('{"output_format":"png","max_file_size_mb":null,"image_count":6,"image_aspect_ratio":"1:1"}')
  })
})

describe('prompt shown first', () => {
  it.each([
    [{ generate_item_title: 'a' }, 'generate_item_title'],
    [{ generate_product_color: 'b' }, 'generate_product_color'],
    [{}, 'generate_item_title'],
  ])('%j', (prompts, key) => {
    expect(promptKeyToShow(prompts, 'generate_item_title')).toBe(key)
  })
})
