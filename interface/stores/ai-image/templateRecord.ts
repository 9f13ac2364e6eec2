// The AI template record as the interface reads it; the settings screens read more fields.

export interface AiImageTemplate {
  id: string
  name: string
  /** Missing counts as enabled. */
  enabled?: boolean
  is_system?: boolean
  preview_path?: string
  preview_url?: string
  character_reference_path?: string
  character_reference_url?: string
  [field: string]: unknown
}

export interface TemplateLoadOptions {
  enabledOnly?: boolean
  includePreviewUrls?: boolean
  includeCharacterReferenceUrls?: boolean
  toleratePreviewUrlError?: boolean
}

export type AiImageConfigRecord = Record<string, unknown>

export interface AiImageConfigAnswer {
  config?: AiImageConfigRecord
  effective?: AiImageConfigRecord
  [field: string]: unknown
}

export interface SplitTaskAnswer {
  task: { id: string | number; output_paths: string[]; [field: string]: unknown }
  [field: string]: unknown
}

/** Paths to sign, in template order, for the links asked for. */
export function pathsToSign(templates: readonly AiImageTemplate[], options: TemplateLoadOptions): string[] {
  const paths: string[] = []
  for (const template of templates) {
    if (options.includePreviewUrls && template.preview_path) paths.push(template.preview_path)
    if (options.includeCharacterReferenceUrls && template.character_reference_path) paths.push(template.character_reference_path)
  }
  return paths
}

/** Copies with the signed links filled in; `links` may lack paths the server did not sign. */
export function withSignedLinks(
  templates: readonly AiImageTemplate[],
  links: Map<string, string>,
  options: TemplateLoadOptions,
): AiImageTemplate[] {
  return templates.map((template) => {
    const copy = { ...template }
    if (options.includePreviewUrls) copy.preview_url = template.preview_path ? (links.get(template.preview_path) ?? '') : ''
    if (options.includeCharacterReferenceUrls && template.character_reference_path) {
      copy.character_reference_url = links.get(template.character_reference_path) ?? ''
    }
    return copy
  })
}
