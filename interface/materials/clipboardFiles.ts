// Files carried by a paste: the clipboard's file list, then every item of kind file, without repeats.

function identity(file: File): string {
  return `${file.name}\u0000${file.size}\u0000${file.lastModified}\u0000${file.type}`
}

export function clipboardFiles(data: DataTransfer | null | undefined): File[] {
  if (!data) return []
  const seen = new Set<string>()
  const files: File[] = []
  const add = (file: File | null) => {
    if (!file || seen.has(identity(file))) return
    seen.add(identity(file))
    files.push(file)
  }
  for (const file of Array.from(data.files ?? [])) add(file)
  for (const item of Array.from(data.items ?? [])) if (item.kind === 'file') add(item.getAsFile())
  return files
}

/** What a picture-only place says when it is given another kind of file. */
export const NOT_A_PICTURE = '请上传图片文件。'

export function isPicture(file: File): boolean {
  return file.type.startsWith('image/')
}

export function firstPicture(files: readonly File[]): File | null {
  return files.find(isPicture) ?? null
}

/** The first picture of a paste, taking the event over when there is one; null leaves the paste alone. */
export function takePastedPicture(event: ClipboardEvent): File | null {
  const picture = firstPicture(clipboardFiles(event.clipboardData))
  if (!picture) return null
  event.preventDefault()
  event.stopPropagation()
  return picture
}

export function droppedFiles(event: DragEvent): File[] {
  return Array.from(event.dataTransfer?.files ?? [])
}

/** The files chosen in a file field, which is cleared so the same file can be chosen again. */
export function takeChosenFiles(event: Event): File[] {
  const input = event.target as HTMLInputElement
  const files = Array.from(input.files ?? [])
  input.value = ''
  return files
}
