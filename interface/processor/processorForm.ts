// The processor page's form and what is derived from it: offered sources and platforms, crop
// cards, link lines, the job request, and the results of a job with their version key.
import { cropPriorityChoices, type Choice } from '@/publish-form/taskForm'
import { platformCodes } from '@/ui/widgets/platforms'
import type { ProcessingChoices, ProcessingJob, ProcessingJobRequest, ProcessingOptions } from '@/stores/processing/processingRecords'

export type ProcessorSource = 'local-file' | 'link' | 'ai-image'

export interface ProcessorForm extends ProcessingChoices {
  platform: string
  material_source: ProcessorSource
  source_paths: string
  ai_image_template_ids: string[]
  ai_image_requirement: string
  ai_image_size: string
  ai_image_quality: string
}

export function initialProcessorForm(platform = 'qn'): ProcessorForm {
  return {
    platform,
    material_source: 'local-file',
    source_paths: '',
    ai_image_template_ids: [],
    ai_image_requirement: '',
    ai_image_size: 'auto',
    ai_image_quality: 'high',
    crop_priority: 'top',
    watermark: '',
    flip: false,
    transparent_bg: false,
    slideshow: false,
    smart_sort: false,
  }
}

export const PROCESSOR_SOURCES: ReadonlyArray<{ value: ProcessorSource; label: string; title: string }> = [
  { value: 'local-file', label: '本地上传', title: '本地上传' },
  { value: 'link', label: '素材链接', title: '链接输入' },
  { value: 'ai-image', label: 'AI 生成', title: 'AI 生图素材' },
]

export function offeredProcessorSources(aiEnabled: boolean): ProcessorSource[] {
  return PROCESSOR_SOURCES.map((source) => source.value).filter((value) => value !== 'ai-image' || aiEnabled)
}

/** The dashboard's platforms when it lists any, else all three; only those enabled for the user. */
export function offeredProcessorPlatforms(
  dashboardPlatforms: ReadonlyArray<{ id: string }> | undefined,
  enabled: (code: string) => boolean,
): string[] {
  const listed = dashboardPlatforms?.length ? dashboardPlatforms.map((platform) => String(platform.id)) : [...platformCodes]
  return listed.filter((code) => enabled(code))
}

/** Unlike the new-task flow, a `top` entry of the server keeps its own label. */
export function processorCropChoices(options: ProcessingOptions | null): Choice[] {
  return cropPriorityChoices(options?.crop_priorities, { renameTop: false })
}

export const CROP_CARD_VALUES: readonly string[] = ['top', 'center', 'bottom', 'nose']

export function linkLines(text: string): string[] {
  return text
    .split(/\r?\n|\r/)
    .map((line) => line.trim())
    .filter(Boolean)
}

export function processingJobRequest(form: ProcessorForm, sourcePaths: string[]): ProcessingJobRequest {
  return {
    platform: form.platform,
    source_paths: sourcePaths,
    crop_priority: form.crop_priority || 'top',
    watermark: form.watermark,
    flip: form.flip,
    transparent_bg: form.transparent_bg,
    slideshow: form.slideshow,
    smart_sort: form.smart_sort,
  }
}

export interface ProcessingResult {
  path: string
  type: 'image' | 'video'
}

/** Pictures first, then videos. */
export function resultsOf(job: ProcessingJob | null): ProcessingResult[] {
  const result = job?.result
  return [
    ...(result?.images ?? []).map((path) => ({ path, type: 'image' as const })),
    ...(result?.videos ?? []).map((path) => ({ path, type: 'video' as const })),
  ]
}

/** Id, status and completion time of the job: a new value for every state the results can be in. */
export function resultKeyOf(job: ProcessingJob | null): string {
  if (!job) return ''
  return [job.id, job.status, job.completed_at]
    .map((part) => (part === null || part === undefined ? '' : String(part)))
    .filter(Boolean)
    .join(':')
}

/** The finished job shown for a stand-alone AI variation task. */
export function finishedAiJob(task: { id: string | number; output_paths?: unknown }, platform: string, now = new Date()): ProcessingJob {
  const images = Array.isArray(task.output_paths) ? task.output_paths.filter((path): path is string => typeof path === 'string') : []
  return {
    id: task.id,
    status: 'completed',
    platform,
    created_at: now.toISOString(),
    output_dir: '',
    request: null,
    result: { success: true, images, videos: [], vertical_image: null },
  }
}
