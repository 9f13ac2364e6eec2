// The export settings of the AI variation images (`AiImageConfig`) as the panel holds and sends them.

export interface AiImageExportForm {
  output_format: string
  max_file_size_mb: string
  image_count: string
  image_aspect_ratio: string
}

export const OUTPUT_FORMATS = [
  { value: 'jpg', label: '普通图片' },
  { value: 'png', label: '无损图片' },
]
export const IMAGE_COUNTS = [
  { value: '9', label: '9 张' },
  { value: '6', label: '6 张' },
  { value: '4', label: '4 张' },
]
export const IMAGE_ASPECT_RATIOS = [
  { value: '3:4', label: '3:4' },
  { value: '1:1', label: '1:1' },
]

function text(value: unknown): string {
  return value === undefined || value === null ? '' : String(value)
}

export function exportFormOf(config: Record<string, unknown> | null | undefined): AiImageExportForm {
  const record = config ?? {}
  const count = text(record.image_count)
  return {
    output_format: text(record.output_format) || 'jpg',
    max_file_size_mb: text(record.max_file_size_mb),
    image_count: count === '' || count === '0' ? '9' : count,
    image_aspect_ratio: text(record.image_aspect_ratio) || '3:4',
  }
}

/** The sent record, also the snapshot: an empty size limit means none. */
export function exportRecordOf(form: AiImageExportForm): Record<string, unknown> {
  const size = form.max_file_size_mb.trim()
  return {
    output_format: form.output_format,
    max_file_size_mb: size === '' ? null : Number(size),
    image_count: Number(form.image_count),
    image_aspect_ratio: form.image_aspect_ratio,
  }
}
