// The template editor's message line as pictures are chosen: a picture answers the messages about
// pictures, and only those.
import { afterEach, describe, expect, it } from 'vitest'
import { mount, type VueWrapper } from '@vue/test-utils'
import { createPinia } from 'pinia'
import { defineComponent } from 'vue'
import { NOT_A_PICTURE } from '@/materials/clipboardFiles'
import { PICTURE_MISSING } from './templateEditor'
import { useTemplates, type PictureSlot } from './useTemplates'

let wrapper: VueWrapper | null = null
afterEach(() => {
  wrapper?.unmount()
  wrapper = null
})

function openEditor(): ReturnType<typeof useTemplates> {
  let templates!: ReturnType<typeof useTemplates>
  wrapper = mount(
    defineComponent({
      setup() {
        templates = useTemplates()
        return () => null
      },
    }),
    { global: { plugins: [createPinia()] } },
  )
  templates.openNew()
  return templates
}

const picture = new File(['x'], 'scene.png', { type: 'image/png' })
const notes = new File(['x'], 'notes.txt', { type: 'text/plain' })

describe('choosing a template picture', () => {
  it.each<[string, string, PictureSlot, File, string]>([
    ['a picture after a wrong file clears the complaint', NOT_A_PICTURE, 'scene', picture, ''],
    ['a scene picture answers the missing scene picture', PICTURE_MISSING.scene, 'scene', picture, ''],
    ['a scene picture leaves the missing character picture', PICTURE_MISSING.character, 'scene', picture, PICTURE_MISSING.character],
    ['a picture leaves a missing name', '请填写模板名称。', 'character', picture, '请填写模板名称。'],
    ['a wrong file complains', '', 'character', notes, NOT_A_PICTURE],
  ])('%s', (_case, before, slot, file, after) => {
    const templates = openEditor()
    templates.message.value = before
    templates.takePicture(slot, [file])
    expect(templates.message.value).toBe(after)
    expect(templates.editor.file[slot]?.name ?? null).toBe(file === picture ? picture.name : null)
  })
})
