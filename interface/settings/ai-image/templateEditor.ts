// The checks and the form of a template save.
import type { AiImageTemplate } from '@/stores/ai-image/templateRecord'

export type TemplateSource = 'reference' | 'generated'

export interface TemplateDraft {
  name: string
  sceneSource: TemplateSource
  characterSource: TemplateSource
  sceneFile: File | null
  characterFile: File | null
}

/** What a reference slot without a picture says; choosing a picture for the slot answers it. */
export const PICTURE_MISSING = {
  scene: '场景来源为参考图时需要上传场景图。',
  character: '人物来源为参考图时需要上传角色参考图。',
} as const

export function sourceOf(value: unknown): TemplateSource {
  return value === 'generated' ? 'generated' : 'reference'
}

/**
 * What stops the save, or null. A reference slot needs a picture: a chosen one, or for an edited
 * template the one it already has (a template switched to reference without any would be broken).
 */
export function templateDraftProblem(draft: TemplateDraft, editing: AiImageTemplate | null): string | null {
  if (!draft.name.trim()) return '请填写模板名称。'
  if (draft.sceneSource === 'generated' && draft.characterSource === 'generated') {
    return '场景和人物不能同时选择 AI 生成，系统已内置“智能创作”模板。'
  }
  if (draft.sceneSource === 'reference' && !draft.sceneFile && !editing?.preview_path) return PICTURE_MISSING.scene
  if (draft.characterSource === 'reference' && !draft.characterFile && !editing?.character_reference_path) return PICTURE_MISSING.character
  return null
}

export function templateForm(draft: TemplateDraft, enabled: boolean): FormData {
  const form = new FormData()
  form.append('name', draft.name)
  form.append('enabled', enabled ? 'true' : 'false')
  form.append('scene_source', draft.sceneSource)
  form.append('character_source', draft.characterSource)
  if (draft.sceneFile) form.append('scene_image', draft.sceneFile)
  if (draft.characterFile) form.append('character_reference', draft.characterFile)
  return form
}

/** The form of a switch flip: the template as it is, with the new state and no pictures. */
export function enableForm(template: AiImageTemplate, enabled: boolean): FormData {
  return templateForm(
    {
      name: template.name,
      sceneSource: sourceOf(template.scene_source),
      characterSource: sourceOf(template.character_source),
      sceneFile: null,
      characterFile: null,
    },
    enabled,
  )
}
