// The flow's form record and the fixed option lists it is filled from.

export type TaskKind = 'publish-item' | 'publish-content'
export type MaterialSource = 'local-file' | 'short-video' | 'ai-image'

export interface NewTaskForm {
  material_source: MaterialSource
  platform: string
  account: string[]
  browser_mode: 'headless' | 'headed'
  source_paths: string
  material_url: string
  crop_priority: string
  watermark: string
  flip: boolean
  transparent_bg: boolean
  slideshow: boolean
  smart_sort: boolean
  title: string
  ai_generate_title: boolean
  price: string[]
  shipping_time: string
  colors: string[]
  merchant_code: string[]
  sizes: string[]
  content_type: string[]
  item_ids: string[]
  ai_image_template_ids: string[]
  ai_image_prompt: string
}

export function initialForm(): NewTaskForm {
  return {
    material_source: 'local-file',
    platform: 'all',
    account: [],
    browser_mode: 'headless',
    source_paths: '',
    material_url: '',
    crop_priority: 'center',
    watermark: '',
    flip: false,
    transparent_bg: false,
    slideshow: false,
    smart_sort: false,
    title: '',
    ai_generate_title: true,
    price: [],
    shipping_time: '15',
    colors: [],
    merchant_code: [],
    sizes: [],
    content_type: ['种草'],
    item_ids: [],
    ai_image_template_ids: [],
    ai_image_prompt: '',
  }
}

/** Any route value but `publish-content` means goods. */
export function taskKindOf(type: unknown): TaskKind {
  return type === 'publish-content' ? 'publish-content' : 'publish-item'
}

export const MATERIAL_SOURCES: ReadonlyArray<{ value: MaterialSource; label: string }> = [
  { value: 'local-file', label: '本地上传' },
  { value: 'short-video', label: '素材链接' },
  { value: 'ai-image', label: 'AI 生成' },
]

export function offeredSources(aiEnabled: boolean, linksEnabled: boolean): MaterialSource[] {
  return MATERIAL_SOURCES.map((source) => source.value).filter(
    (value) => (value !== 'ai-image' || aiEnabled) && (value !== 'short-video' || linksEnabled),
  )
}

export const PLATFORM_CHOICES: ReadonlyArray<{ value: string; label: string }> = [
  { value: 'all', label: '全部' },
  { value: 'qn', label: '淘宝' },
  { value: 'dy', label: '抖店' },
  { value: 'pdd', label: '拼多多' },
]

/** `all` only when more than one platform is enabled for the user. */
export function offeredPlatforms(enabled: (code: string) => boolean): string[] {
  const codes = PLATFORM_CHOICES.map((choice) => choice.value).filter((code) => code !== 'all' && enabled(code))
  return codes.length > 1 ? ['all', ...codes] : codes
}

export const CONTENT_TYPES = ['种草', '搜推'] as const

export function offeredContentTypes(platform: string): string[] {
  return platform === 'pdd' ? ['种草'] : [...CONTENT_TYPES]
}

export type ProcessingToggleKey = 'flip' | 'transparent_bg' | 'slideshow' | 'smart_sort'

export const PROCESSING_TOGGLES: ReadonlyArray<{ key: ProcessingToggleKey; label: string; shortLabel: string }> = [
  { key: 'flip', label: '水平翻转素材', shortLabel: '翻转' },
  { key: 'transparent_bg', label: '1×1 透明背景效果', shortLabel: '玻璃背景' },
  { key: 'slideshow', label: '导入图片转幻灯片视频', shortLabel: '幻灯片' },
  { key: 'smart_sort', label: '智能排序', shortLabel: '智能排序' },
]

export const CROP_VALUES = ['top', 'center', 'bottom', 'nose'] as const

export interface Choice {
  label: string
  value: string
}

/**
 * The server's crop list or the built-in one, always with "顶部" in front when missing; a `top`
 * entry of the server is labelled "顶部" unless `renameTop` is off.
 */
export function cropPriorityChoices(fromServer: readonly Choice[] | undefined, { renameTop = true } = {}): Choice[] {
  const base =
    fromServer && fromServer.length > 0
      ? [...fromServer]
      : [
          { label: '鼻子', value: 'nose' },
          { label: '居中', value: 'center' },
          { label: '底部', value: 'bottom' },
        ]
  const list = base.some((choice) => choice.value === 'top') ? base : [{ label: '顶部', value: 'top' }, ...base]
  return renameTop ? list.map((choice) => (choice.value === 'top' ? { ...choice, label: '顶部' } : choice)) : list
}

export function watermarkChoices(fromServer: readonly Choice[] | undefined): Choice[] {
  return fromServer && fromServer.length > 0 ? [...fromServer] : [{ label: '无水印', value: '' }]
}

/** The crop value a task carries when the form leaves it empty. */
export function cropDefault(cropPriority: string, source: MaterialSource): string {
  return cropPriority || (source === 'local-file' ? 'center' : 'top')
}
