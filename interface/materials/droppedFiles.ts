// Files of a drop, folders included. The drop's entries and file list are only readable while the
// drop event is being dispatched, so `takeDrop` copies them synchronously; reading them follows.
import { withRelativeFolders, type FileWithFolder } from './materialEntries'

/** The subset of the file-system entry interfaces used here (WebKit and Chromium both offer it). */
export interface DroppedEntry {
  isFile: boolean
  isDirectory: boolean
  name: string
  file?(success: (file: File) => void, failure?: (error: unknown) => void): void
  createReader?(): { readEntries(success: (entries: DroppedEntry[]) => void, failure?: (error: unknown) => void): void }
}

export interface TakenDrop {
  entries: DroppedEntry[]
  files: File[]
}

/** Call inside the drop handler, before any await. */
export function takeDrop(data: DataTransfer | null): TakenDrop {
  if (!data) return { entries: [], files: [] }
  const entries: DroppedEntry[] = []
  for (const item of Array.from(data.items ?? [])) {
    if (item.kind !== 'file') continue
    const entry = (item as DataTransferItem & { webkitGetAsEntry?: () => DroppedEntry | null }).webkitGetAsEntry?.()
    if (entry) entries.push(entry)
  }
  return { entries, files: Array.from(data.files ?? []) }
}

/** The loose files of a drop; dropped folders are left out, not walked. Call inside the handler. */
export function looseFiles(data: DataTransfer | null): File[] {
  const drop = takeDrop(data)
  const folders = new Set(drop.entries.filter((entry) => entry.isDirectory).map((entry) => entry.name))
  return drop.files.filter((file) => !folders.has(file.name))
}

function fileOf(entry: DroppedEntry): Promise<File | null> {
  return new Promise((resolve) => {
    if (!entry.file) return resolve(null)
    entry.file(resolve, () => resolve(null))
  })
}

function batchOf(reader: ReturnType<NonNullable<DroppedEntry['createReader']>>): Promise<DroppedEntry[] | null> {
  return new Promise((resolve) => reader.readEntries(resolve, () => resolve(null)))
}

/** Bounds against endless or hostile trees (symbolic-link loops on some systems). */
const MAX_DEPTH = 32
const MAX_FILES = 10_000

async function readEntry(entry: DroppedEntry, folderName: string | null, depth: number, out: FileWithFolder[]): Promise<void> {
  if (out.length >= MAX_FILES) return
  if (entry.isFile) {
    const file = await fileOf(entry)
    if (file) out.push({ file, folderName })
    return
  }
  if (!entry.isDirectory || !entry.createReader || depth > MAX_DEPTH) return
  const ownFolder = folderName ?? entry.name
  const reader = entry.createReader()
  // readEntries hands out a directory in batches until it answers an empty one.
  for (;;) {
    const batch = await batchOf(reader)
    if (!batch || batch.length === 0) return
    for (const child of batch) {
      const childFolder = child.isDirectory && depth === 0 ? `${ownFolder}/${child.name}` : ownFolder
      await readEntry(child, childFolder, depth + 1, out)
    }
  }
}

/** Every file of the dropped entries; the plain file list when the entries give none. */
export async function readDroppedFiles(drop: TakenDrop): Promise<FileWithFolder[]> {
  const found: FileWithFolder[] = []
  for (const entry of drop.entries) await readEntry(entry, null, 0, found)
  return found.length > 0 ? found : withRelativeFolders(drop.files)
}

export function carriesFiles(event: DragEvent): boolean {
  return Array.from(event.dataTransfer?.types ?? []).includes('Files')
}
