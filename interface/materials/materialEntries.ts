// Local material entries and what is derived from them: tiles (one per folder), task groups,
// the server-path text and reordering. Shared by the new-task flow and the processor page.

export interface LocalMaterialEntry {
  id: string
  /** File name; the server's name after upload. */
  name: string
  /** Server path after upload; empty until then. */
  path: string
  file: File | null
  /** Local preview link (object URL), released when the entry goes. */
  url: string
  video: boolean
  folderName: string | null
  /** A copy of a material's picture on a SKU card: its preview link belongs to the material. */
  sourcePreview?: boolean
}

export interface FolderDisplayItem {
  id: string
  type: 'folder'
  name: string
  url: string
  video: boolean
  folderFiles: LocalMaterialEntry[]
}

export interface FileDisplayItem {
  id: string
  type: 'file'
  name: string
  url: string
  video: boolean
  rawFile: LocalMaterialEntry
}

export type MaterialDisplayItem = FolderDisplayItem | FileDisplayItem

const VIDEO_NAME = /\.(mp4|mov|avi|mkv|webm|m4v)$/i

export function isVideoName(name: string): boolean {
  return VIDEO_NAME.test(name)
}

/** First component of a relative path with more than one component; none otherwise. */
export function folderNameOf(relativePath: string | undefined | null): string | null {
  const parts = (relativePath ?? '').split('/').filter(Boolean)
  return parts.length > 1 ? parts[0] : null
}

/** Ids `pending-<ms>-<n>`; the counter belongs to one flow and only grows. */
export function entryIdSource(now: () => number = Date.now): () => string {
  let counter = 0
  return () => `pending-${now()}-${++counter}`
}

export interface FileWithFolder {
  file: File
  folderName: string | null
}

export function makeEntries(
  files: readonly FileWithFolder[],
  nextId: () => string,
  previewUrl: (file: File) => string,
): LocalMaterialEntry[] {
  return files
    .filter(({ file }) => Boolean(file.name))
    .map(({ file, folderName }) => ({
      id: nextId(),
      name: file.name,
      path: '',
      file,
      url: previewUrl(file),
      video: isVideoName(file.name),
      folderName,
    }))
}

/** Files from a picker or a file list, folder names from their relative paths. */
export function withRelativeFolders(files: Iterable<File>): FileWithFolder[] {
  return Array.from(files, (file) => ({ file, folderName: folderNameOf(file.webkitRelativePath) }))
}

export function displayItemsOf(entries: readonly LocalMaterialEntry[]): MaterialDisplayItem[] {
  const items: MaterialDisplayItem[] = []
  const folders = new Map<string, FolderDisplayItem>()
  for (const entry of entries) {
    if (entry.folderName === null) {
      items.push({ id: `file:${entry.id}`, type: 'file', name: entry.name, url: entry.url, video: entry.video, rawFile: entry })
      continue
    }
    const folder = folders.get(entry.folderName)
    if (folder) {
      folder.folderFiles.push(entry)
    } else {
      const item: FolderDisplayItem = {
        id: `folder:${entry.folderName}`,
        type: 'folder',
        name: entry.folderName,
        url: entry.url,
        video: entry.video,
        folderFiles: [entry],
      }
      folders.set(entry.folderName, item)
      items.push(item)
    }
  }
  return items
}

function entriesOfItem(item: MaterialDisplayItem): LocalMaterialEntry[] {
  return item.type === 'folder' ? item.folderFiles : [item.rawFile]
}

/** One group per folder; all loose files form one group where the first loose file stands. */
export function materialGroupsOf(entries: readonly LocalMaterialEntry[]): LocalMaterialEntry[][] {
  const groups: LocalMaterialEntry[][] = []
  let loose: LocalMaterialEntry[] | null = null
  for (const item of displayItemsOf(entries)) {
    if (item.type === 'folder') {
      groups.push(item.folderFiles)
    } else if (loose) {
      loose.push(item.rawFile)
    } else {
      loose = [item.rawFile]
      groups.push(loose)
    }
  }
  return groups
}

/** The group's uploaded pictures as one list inside a list; none when it has none. */
export function contentImageGroupsOf(group: readonly LocalMaterialEntry[]): string[][] | undefined {
  const pictures = group.filter((entry) => !entry.video && entry.path).map((entry) => entry.path)
  return pictures.length > 0 ? [pictures] : undefined
}

export function sourcePathsText(entries: readonly LocalMaterialEntry[]): string {
  return entries
    .filter((entry) => entry.path)
    .map((entry) => entry.path)
    .join('\n')
}

/** A copy with element a moved to b; an unchanged copy for indexes out of range or equal. */
export function moveListItem<T>(list: readonly T[], from: number, to: number): T[] {
  const copy = list.slice()
  const valid = (index: number) => Number.isInteger(index) && index >= 0 && index < list.length
  if (!valid(from) || !valid(to) || from === to) return copy
  const [moved] = copy.splice(from, 1)
  copy.splice(to, 0, moved)
  return copy
}

/** Moves display item a to b, carrying a folder's files together; null when nothing moves. */
export function reorderEntries(entries: readonly LocalMaterialEntry[], from: number, to: number): LocalMaterialEntry[] | null {
  const groups = displayItemsOf(entries).map(entriesOfItem)
  const valid = (index: number) => Number.isInteger(index) && index >= 0 && index < groups.length
  if (!valid(from) || !valid(to) || from === to) return null
  return moveListItem(groups, from, to).flat()
}

/** Pictures only: the Pinduoduo cap keeps every video and the first `limit` pictures, in order. */
export function capPictures(group: readonly LocalMaterialEntry[], limit: number): LocalMaterialEntry[] {
  let pictures = 0
  return group.filter((entry) => entry.video || ++pictures <= limit)
}
