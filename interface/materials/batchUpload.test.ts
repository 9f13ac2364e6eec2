import { describe, expect, it } from 'vitest'
import { INCOMPLETE_UPLOAD, UPLOAD_CANCELLED, uploadBatch, type UploadProgress, type UploadTransport } from './batchUpload'
import type { LocalMaterialEntry } from './materialEntries'

function pending(name: string, bytes = 10): LocalMaterialEntry {
  return { id: name, name, path: '', file: new File([new Uint8Array(bytes)], name), url: '', video: false, folderName: null }
}

/** A transport that answers each form by reading its files back, recording what it was sent. */
function recordingTransport(answerCount?: (sent: number) => number): UploadTransport & { sent: string[][] } {
  const sent: string[][] = []
  const transport = async (form: FormData) => {
    const names = form.getAll('files').map((file) => (file as File).name)
    sent.push(names)
    const count = answerCount ? answerCount(names.length) : names.length
    return { files: names.slice(0, count).map((name) => ({ name: name.replace('.bin', '.mp4'), path: `uploads/${name}` })) }
  }
  return Object.assign(transport, { sent })
}

describe('batch upload', () => {
  it('uploads only entries without a path, in order, and takes the server name and path', async () => {
    const done = { ...pending('done.jpg'), path: 'uploads/old.jpg' }
    const list = [pending('a.jpg'), done, pending('b.bin')]
    const transport = recordingTransport()
    await uploadBatch(list, transport, 'missing')
    expect(transport.sent).toEqual([['a.jpg', 'b.bin']])
    expect(list.map((entry) => entry.path)).toEqual(['uploads/a.jpg', 'uploads/old.jpg', 'uploads/b.bin'])
    expect(list[2]).toMatchObject({ name: 'b.mp4', video: true })
  })

  it('sends nothing when an entry has no file', async () => {
    const transport = recordingTransport()
    await expect(uploadBatch([pending('a.jpg'), { ...pending('b.jpg'), file: null }], transport, '缺少文件')).rejects.toThrow('缺少文件')
    expect(transport.sent).toEqual([])
  })

  it('a short answer fails; entries matched before keep their path and the next try sends only the rest', async () => {
    const list = [pending('a.jpg'), pending('b.jpg'), pending('c.jpg')]
    await expect(
      uploadBatch(
        list,
        recordingTransport((n) => n - 1),
        'missing',
      ),
    ).rejects.toThrow(INCOMPLETE_UPLOAD)
    expect(list.map((entry) => Boolean(entry.path))).toEqual([true, true, false])
    const retry = recordingTransport()
    await uploadBatch(list, retry, 'missing')
    expect(retry.sent).toEqual([['c.jpg']])
  })

  it('goes in ordered chunks and reports bytes and files', async () => {
    const list = [pending('a', 40), pending('b', 40), pending('c', 40), pending('d', 100)]
    const transport = recordingTransport()
    const seen: UploadProgress[] = []
    await uploadBatch(list, transport, 'missing', { chunkBytes: 90, chunkFiles: 10, onProgress: (p) => seen.push(p) })
    expect(transport.sent).toEqual([['a', 'b'], ['c'], ['d']])
    expect(seen.at(-1)).toEqual({ sentBytes: 220, totalBytes: 220, doneFiles: 4, totalFiles: 4 })
  })

  it('a cancel between chunks stops with the paths of the finished chunks kept', async () => {
    const list = [pending('a', 50), pending('b', 50)]
    const controller = new AbortController()
    const transport: UploadTransport = async (form) => {
      controller.abort()
      const name = (form.get('files') as File).name
      return { files: [{ name, path: `uploads/${name}` }] }
    }
    await expect(uploadBatch(list, transport, 'missing', { chunkBytes: 50, signal: controller.signal })).rejects.toThrow(UPLOAD_CANCELLED)
    expect(list.map((entry) => entry.path)).toEqual(['uploads/a', ''])
  })
})
