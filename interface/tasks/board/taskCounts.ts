// Material counting rules of a task row: pictures, folders and videos.
import type { TaskRecord } from '@/stores/tasks/taskRecord'
import { listOf, textOf } from './fieldReaders'

const VIDEO_EXTENSIONS = new Set(['mp4', 'mov', 'avi', 'mkv', 'webm', 'm4v'])
const PICTURE_EXTENSIONS = new Set(['png', 'jpg', 'jpeg', 'webp', 'gif', 'bmp', 'avif', 'heic', 'heif'])

export type FileKind = 'video' | 'picture' | 'other'

export function fileKind(path: string): FileKind {
  const extension = /\.([^./\\]+)$/.exec(path.trim())?.[1]?.toLowerCase() ?? ''
  if (VIDEO_EXTENSIONS.has(extension)) return 'video'
  if (PICTURE_EXTENSIONS.has(extension)) return 'picture'
  return 'other'
}

function texts(value: unknown): string[] {
  return listOf(value).map(textOf).filter(Boolean)
}

function inputPathsOf(task: TaskRecord, kind: FileKind): string[] {
  return texts(task.input_paths).filter((path) => fileKind(path) === kind)
}

function croppedDownload(task: TaskRecord): { content_video?: unknown; content_video_groups?: unknown } {
  const media = task._cropped_media
  if (!media || typeof media !== 'object') return {}
  const download = (media as { download?: unknown }).download
  return download && typeof download === 'object' ? download : {}
}

function imageGroupCount(task: TaskRecord): number {
  return Array.isArray(task.content_image_groups) ? task.content_image_groups.length : 0
}

/** A group list entry that is a list counts its non-empty paths; any other entry counts once. */
function groupTotal(groups: unknown): number {
  if (!Array.isArray(groups)) return 0
  let total = 0
  for (const entry of groups) total += Array.isArray(entry) ? texts(entry).length : textOf(entry) ? 1 : 0
  return total
}

export function pictureCount(task: TaskRecord): number {
  if (task.type === 'publish-content' && imageGroupCount(task) > 0) return 0
  const paths = [...texts(task.images), ...texts(task.content_image), ...texts(task.vertical_image), ...inputPathsOf(task, 'picture')]
  return new Set(paths).size
}

export function folderCount(task: TaskRecord): number {
  return task.type === 'publish-content' ? imageGroupCount(task) : 0
}

export function hasVideo(task: TaskRecord): boolean {
  if (textOf(task.content_video) || texts(task.videos).length > 0 || listOf(task.content_video_groups).length > 0) return true
  const cropped = croppedDownload(task)
  if (textOf(cropped.content_video) || listOf(cropped.content_video_groups).length > 0) return true
  return inputPathsOf(task, 'video').length > 0
}

export function videoCount(task: TaskRecord): number {
  const cropped = croppedDownload(task)
  const distinct = new Set([
    ...texts(task.content_video),
    ...texts(task.videos),
    ...texts(cropped.content_video),
    ...inputPathsOf(task, 'video'),
  ]).size
  return Math.max(distinct, groupTotal(task.content_video_groups) + groupTotal(cropped.content_video_groups))
}

/** The form a content task will take, judged from its materials. */
export function derivedContentForm(task: TaskRecord): '短视频' | '图文' | '' {
  if (task.type !== 'publish-content') return ''
  if (hasVideo(task)) return '短视频'
  return pictureCount(task) > 0 || folderCount(task) > 0 ? '图文' : ''
}
