// Pictures behind the demo tasks' material paths, drawn once into the data folder, so their
// previews show something. Only paths under uploads/demo/ are drawn; nothing is downloaded.
import sharp from 'sharp'
import { mkdir, stat } from 'node:fs/promises'
import { dirname } from 'node:path'
import { resolveDataPath } from '../dataDir'
import type { SimState } from '../state'
import { taskQueueOf } from '../taskQueue'

const DEMO_PICTURE = /^uploads\/demo\/[^/]+\.(jpe?g|png)$/i

function picturePaths(task: Record<string, unknown>): string[] {
  const lists = [task.input_paths, task.images, ...(Array.isArray(task.content_image_groups) ? task.content_image_groups : [])]
  return lists.flatMap((list) => (Array.isArray(list) ? list.filter((path): path is string => typeof path === 'string') : []))
}

function drawing(path: string): Buffer {
  let hue = 0
  for (const char of path) hue = (hue * 31 + char.charCodeAt(0)) % 360
  return Buffer.from(
    `<svg xmlns="http://www.w3.org/2000/svg" width="480" height="640">` +
      `<defs><linearGradient id="g" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="hsl(${hue},45%,88%)"/>` +
      `<stop offset="1" stop-color="hsl(${hue},45%,62%)"/></linearGradient></defs>` +
      `<rect width="480" height="640" fill="url(#g)"/>` +
      `<circle cx="240" cy="190" r="70" fill="hsl(${hue},30%,35%)" fill-opacity="0.55"/>` +
      `<rect x="150" y="270" width="180" height="260" rx="40" fill="hsl(${hue},30%,35%)" fill-opacity="0.55"/></svg>`,
  )
}

export async function drawDemoMaterials(state: SimState): Promise<void> {
  const paths = new Set(
    taskQueueOf(state)
      .all()
      .flatMap(picturePaths)
      .filter((path) => DEMO_PICTURE.test(path)),
  )
  for (const path of paths) {
    const file = resolveDataPath(state, path)
    if (!file || (await stat(file).catch(() => null))) continue
    await mkdir(dirname(file), { recursive: true })
    await sharp(drawing(path)).jpeg({ quality: 82 }).toFile(file)
  }
}
