// AI variation templates as the new-task flow and the processor read them. Preview pictures are
// drawn into the data folder when the sim starts, so signed preview links show real files.
import sharp from 'sharp'
import type { FastifyPluginAsync } from 'fastify'
import { mkdir, stat } from 'node:fs/promises'
import { dirname } from 'node:path'
import { resolveDataPath } from '../dataDir'
import type { SimState } from '../state'

export interface SimAiTemplate {
  id: string
  name: string
  enabled?: boolean
  is_system: boolean
  preview_path: string
  character_reference_path: string
  prompt: string
  /** Where the scene and the character come from; missing means `reference`. */
  scene_source?: 'reference' | 'generated'
  character_source?: 'reference' | 'generated'
}

const DEMO_TEMPLATES: SimAiTemplate[] = [
  {
    id: 'tpl-street',
    name: '街拍模特',
    enabled: true,
    is_system: false,
    preview_path: 'ai-templates/tpl-street.jpg',
    character_reference_path: '',
    prompt: '城市街道，自然光',
  },
  {
    id: 'tpl-studio',
    name: '影棚白底',
    is_system: false,
    preview_path: 'ai-templates/tpl-studio.jpg',
    character_reference_path: '',
    prompt: '纯白背景，柔光',
  },
  // A built-in template the server draws itself: no preview picture.
  { id: 'sys-auto', name: '智能场景', enabled: true, is_system: true, preview_path: '', character_reference_path: '', prompt: '' },
  {
    id: 'tpl-retired',
    name: '旧版海报',
    enabled: false,
    is_system: false,
    preview_path: 'ai-templates/tpl-retired.jpg',
    character_reference_path: '',
    prompt: '',
  },
]

export function aiTemplatesOf(state: SimState): SimAiTemplate[] {
  return state.resource('ai-image-templates', () => DEMO_TEMPLATES.map((template) => ({ ...template })))
}

function previewDrawing(seed: string): Buffer {
  let hue = 0
  for (const char of seed) hue = (hue * 17 + char.charCodeAt(0)) % 360
  return Buffer.from(
    `<svg xmlns="http://www.w3.org/2000/svg" width="300" height="400">` +
      `<rect width="300" height="400" fill="hsl(${hue},50%,80%)"/>` +
      `<circle cx="150" cy="130" r="55" fill="hsl(${(hue + 40) % 360},40%,45%)"/>` +
      `<rect x="85" y="200" width="130" height="160" rx="30" fill="hsl(${(hue + 40) % 360},40%,45%)"/></svg>`,
  )
}

async function drawPreviews(state: SimState): Promise<void> {
  for (const template of aiTemplatesOf(state)) {
    const file = template.preview_path ? resolveDataPath(state, template.preview_path) : null
    if (!file || (await stat(file).catch(() => null))) continue
    await mkdir(dirname(file), { recursive: true })
    await sharp(previewDrawing(template.id)).jpeg({ quality: 80 }).toFile(file)
  }
}

export const aiImageTemplateRoutes: FastifyPluginAsync<{ state: SimState }> = async (app, { state }) => {
  await drawPreviews(state)
  app.get('/ai-image/templates', async () => ({ templates: aiTemplatesOf(state) }))
}
