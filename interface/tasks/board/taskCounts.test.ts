import { describe, expect, it } from 'vitest'
import { derivedContentForm, fileKind, folderCount, hasVideo, pictureCount, videoCount } from './taskCounts'
import type { TaskRecord } from '@/stores/tasks/taskRecord'

const task = (fields: Partial<TaskRecord>): TaskRecord => ({ id: 1, ...fields })

describe('material counts', () => {
  it.each([
    ['a.MP4', 'video'],
    ['/x/y/clip.webm', 'video'],
    ['photo.HEIC', 'picture'],
    ['dir.jpg/readme', 'other'],
    ['noext', 'other'],
  ])('%s is a %s', (path, kind) => {
    expect(fileKind(path)).toBe(kind)
  })

  it.each([
    {
      case: 'content task with three picture groups',
      fields: { type: 'publish-content', content_image_groups: [['a.jpg'], ['b.jpg'], ['c.jpg']], images: ['x.jpg'] },
      pictures: 0,
      folders: 3,
      video: false,
      videos: 0,
      form: '图文',
    },
    {
      case: 'video groups count more than distinct paths',
      fields: { type: 'publish-content', content_video_groups: [['v1.mp4', 'v2.mp4'], 'v3.mp4'], videos: ['v1.mp4'] },
      pictures: 0,
      folders: 0,
      video: true,
      videos: 3,
      form: '短视频',
    },
    {
      case: 'item task with repeated pictures across fields',
      fields: {
        type: 'publish-item',
        images: ['a.jpg', 'b.png', ''],
        vertical_image: 'a.jpg',
        input_paths: ['b.png', 'c.webp', 'd.mov', 'notes.txt'],
      },
      pictures: 3,
      folders: 0,
      video: true,
      videos: 1,
      form: '',
    },
    {
      case: 'video known only from server-side cropping',
      fields: {
        type: 'publish-content',
        _cropped_media: { download: { content_video: 'cut.mp4', content_video_groups: [['cut.mp4', 'cut2.mp4']] } },
      },
      pictures: 0,
      folders: 0,
      video: true,
      videos: 2,
      form: '短视频',
    },
    {
      case: 'video groups holding only empty entries',
      fields: { type: 'publish-item', content_video_groups: [['', ''], ''] },
      pictures: 0,
      folders: 0,
      video: true,
      videos: 0,
      form: '',
    },
    {
      case: 'content task with pictures only',
      fields: { type: 'publish-content', content_image: ['p.jpg', 'q.jpg'] },
      pictures: 2,
      folders: 0,
      video: false,
      videos: 0,
      form: '图文',
    },
    {
      case: 'content task without materials',
      fields: { type: 'publish-content' },
      pictures: 0,
      folders: 0,
      video: false,
      videos: 0,
      form: '',
    },
  ])('$case', ({ fields, pictures, folders, video, videos, form }) => {
    const counted = task(fields)
    expect({
      pictures: pictureCount(counted),
      folders: folderCount(counted),
      video: hasVideo(counted),
      videos: videoCount(counted),
      form: derivedContentForm(counted),
    }).toEqual({ pictures, folders, video, videos, form })
  })
})
