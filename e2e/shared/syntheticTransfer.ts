// Page-side scripts shared by the browser and native tests: drops and pastes built in the page.
// Neither WebDriver nor Playwright can hand the page a real folder drop, so the drop carries entries
// shaped like the engine's own (directory readers that answer in batches) around real `File`s.
// Plain JavaScript text, so both drivers run exactly the same code.

export type TreeNode = string | { name: string; children: TreeNode[] }

/** `async (kind, selector, tree) => true`: a drop of the file tree `tree` on `selector`, or a paste of pictures. */
const TRANSFER_FUNCTION = `async (kind, selector, tree) => {
  const png = await new Promise((resolve) => {
    const canvas = document.createElement('canvas')
    canvas.width = 8
    canvas.height = 8
    canvas.getContext('2d').fillRect(0, 0, 8, 8)
    canvas.toBlob(resolve, 'image/png')
  })
  // A name with "large" carries a 1600 × 1200 picture; one with "broken" bytes that decode to nothing.
  const large = await new Promise((resolve) => {
    const canvas = document.createElement('canvas')
    canvas.width = 1600
    canvas.height = 1200
    const context = canvas.getContext('2d')
    context.fillStyle = '#3b82f6'
    context.fillRect(0, 0, 1600, 1200)
    canvas.toBlob(resolve, 'image/png')
  })
  const broken = new Uint8Array([137, 80, 78, 71, 13, 10, 26, 10, 0, 0, 0, 0, 1, 2, 3])
  const bytesOf = (name) => (name.includes('large') ? large : name.includes('broken') ? broken : png)
  const fileOf = (name) => new File([bytesOf(name)], name, { type: 'image/png', lastModified: 1700000000000 })
  const fileEntry = (name) => ({ isFile: true, isDirectory: false, name, file: (ok) => setTimeout(() => ok(fileOf(name))) })
  const dirEntry = (name, children) => ({
    isFile: false, isDirectory: true, name,
    createReader() {
      let offset = 0
      return { readEntries(ok) { const batch = children.slice(offset, offset + 2); offset += batch.length; setTimeout(() => ok(batch)) } }
    },
  })
  const entryOf = (node) => (typeof node === 'string' ? fileEntry(node) : dirEntry(node.name, node.children.map(entryOf)))
  const target = document.querySelector(selector) || window
  if (kind === 'drop') {
    const entries = tree.map(entryOf)
    const data = {
      types: ['Files'],
      files: tree.filter((node) => typeof node === 'string').map(fileOf),
      items: entries.map((entry) => ({ kind: 'file', webkitGetAsEntry: () => entry, getAsFile: () => null })),
    }
    for (const type of ['dragenter', 'dragover', 'drop']) {
      const event = new Event(type, { bubbles: true, cancelable: true })
      Object.defineProperty(event, 'dataTransfer', { value: data })
      target.dispatchEvent(event)
    }
  } else {
    const files = tree.map(fileOf)
    const data = { types: ['Files'], files, items: files.map((file) => ({ kind: 'file', getAsFile: () => file })) }
    const event = new Event('paste', { bubbles: true, cancelable: true })
    Object.defineProperty(event, 'clipboardData', { value: data })
    target.dispatchEvent(event)
  }
  return true
}`

/** An expression that performs the transfer and yields a promise. */
export function transferExpression(kind: 'drop' | 'paste', selector: string, tree: TreeNode[]): string {
  return `(${TRANSFER_FUNCTION})(${JSON.stringify(kind)}, ${JSON.stringify(selector)}, ${JSON.stringify(tree)})`
}

/** An expression for the captions of the material tiles, in order. */
export const TILE_CAPTIONS = `[...document.querySelectorAll('[data-tile-index]')].map((tile) => tile.getAttribute('aria-label'))`

/**
 * An expression for what each tile shows, in order: "thumbnail" (a small copy made for the tile,
 * loaded), "file" (the file sign), "pending", or what else it shows.
 */
export const TILE_PICTURES = `[...document.querySelectorAll('[data-tile-index]')].map((tile) => {
  const picture = tile.querySelector('img')
  if (picture && picture.hasAttribute('data-thumbnail') && picture.src.startsWith('blob:') && picture.complete && picture.naturalWidth > 0)
    return picture.naturalWidth <= 512 && picture.naturalHeight <= 512 ? 'thumbnail' : 'picture of ' + picture.naturalWidth + ' × ' + picture.naturalHeight
  if (picture) return 'picture ' + picture.src.slice(0, 5) + (picture.complete ? ' loaded' : ' loading')
  if (tile.querySelector('[role="img"][aria-label="文件"]')) return 'file'
  return 'pending'
})`

/** A folder A (a1, sub-folder B with b1 and B/C/c1) and a loose picture: three tiles. */
export const FOLDER_DROP: TreeNode[] = [
  { name: 'A', children: ['a1.png', { name: 'B', children: ['b1.png', { name: 'C', children: ['c1.png'] }] }] },
  'loose.png',
]
export const EXPECTED_TILES = ['第 1 项：A', '第 2 项：A/B', '第 3 项：loose.png']
