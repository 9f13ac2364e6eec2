import { afterAll, afterEach, beforeAll, describe, expect, it, vi } from 'vitest'
import { adoptConnection, reloadCurrentConnection } from './connection'
import { fetchPreviewSignatures, previewLink, signPreviewLinks, uploadFiles } from './files'
import { previewSignature } from '../../sim/routes/files'
import { type RunningSim } from '../testing/sim'
import { SHOP_A_DEVICE, startSpacesSim } from '../testing/spacesSim'

let sim: RunningSim

beforeAll(async () => {
  sim = await startSpacesSim()
  adoptConnection({ baseUrl: sim.url, deviceToken: SHOP_A_DEVICE })
})
afterAll(async () => {
  reloadCurrentConnection()
  await sim.close()
})
afterEach(() => {
  vi.restoreAllMocks()
  adoptConnection({ baseUrl: sim.url, deviceToken: SHOP_A_DEVICE })
})

const files = [
  new File(['first picture'], '商品 主图.png', { type: 'image/png' }),
  new File(['second'], 'b.jpg', { type: 'image/jpeg' }),
  new File(['third'], 'clip.mp4', { type: 'video/mp4' }),
]

async function upload() {
  const form = new FormData()
  for (const file of files) form.append('files', file)
  return uploadFiles(form)
}

describe('preview links', () => {
  it.each([
    ['a plain path', 'a/b.png', undefined, undefined, '?path=a%2Fb.png'],
    ['spaces and non-ASCII', 'u/商品 主图.png', undefined, undefined, '?path=u%2F%E5%95%86%E5%93%81+%E4%B8%BB%E5%9B%BE.png'],
    ['a signature', 'a.png', { sig: 'abc', exp: 1700000000 }, undefined, '?path=a.png&sig=abc&exp=1700000000'],
    ['a version', 'a.png', { sig: 's', exp: '17' }, 'v2', '?path=a.png&sig=s&exp=17&v=v2'],
    ['an empty version', 'a.png', null, '', '?path=a.png'],
  ])('encodes %s', (_name, path, signature, version, query) => {
    adoptConnection({ baseUrl: 'http://kovra.test:1/' })
    expect(previewLink(path, signature, version)).toBe(`http://kovra.test:1/files/preview${query}`)
  })

  it('signs nothing, without a request, for no paths', async () => {
    const fetchSpy = vi.spyOn(globalThis, 'fetch')
    await expect(signPreviewLinks([])).resolves.toEqual(new Map())
    expect(fetchSpy).not.toHaveBeenCalled()
  })
})

describe('upload and signed previews against the server', () => {
  it('uploads several files in order and shows them through signed links without a credential', async () => {
    const answer = await upload()
    expect(answer.files.map((file) => file.name)).toEqual(['商品 主图.png', 'b.jpg', 'clip.mp4'])
    const links = await signPreviewLinks([...answer.files.map((file) => file.path), '../outside.txt'])
    expect([...links.keys()]).toEqual(answer.files.map((file) => file.path))
    for (const [index, file] of answer.files.entries()) {
      const response = await fetch(links.get(file.path)!)
      expect(response.status).toBe(200)
      expect(await response.text()).toBe(await files[index].text())
    }
  })

  it.each([
    ['a changed signature', (sig: string, exp: number) => ({ sig: sig.replace(/^./, sig[0] === 'a' ? 'b' : 'a'), exp })],
    ['a changed expiry', (sig: string, exp: number) => ({ sig, exp: exp + 1 })],
    ['no signature', () => null],
  ])('refuses a link with %s', async (_name, tamper) => {
    const [{ path }] = (await upload()).files
    const [signed] = (await fetchPreviewSignatures([path])).urls
    const response = await fetch(previewLink(path, tamper(signed.sig, Number(signed.exp))))
    expect(response.status).toBe(403)
  })

  it('refuses an expired link', async () => {
    const [{ path }] = (await upload()).files
    const exp = Math.floor(Date.now() / 1000) - 1
    const response = await fetch(previewLink(path, { sig: previewSignature(sim.state, path, exp), exp }))
    expect(response.status).toBe(403)
  })

  it('builds links on the server of the current connection', async () => {
    const [{ path }] = (await upload()).files
    adoptConnection({ baseUrl: 'http://127.0.0.2:9' })
    expect(previewLink(path).startsWith('http://127.0.0.2:9/files/preview?')).toBe(true)
  })

  it('raises the server’s refusal of an upload without files', async () => {
    await expect(uploadFiles(new FormData())).rejects.toMatchObject({ name: 'ApiError' })
  })
})
