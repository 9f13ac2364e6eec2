import { describe, expect, it, vi } from 'vitest'
import { createHash } from 'node:crypto'
import { clientUpdateOf, normalizeClientVersion, type ClientUpdateDownloadRequest } from './clientUpdate'
import { SHOP_A_DEVICE } from '../testing/spacesSim'
import { simControl } from '../testing/simControl'
import { useSimBackend } from '../testing/simBackend'
import { installRecordingHost, type RecordingHost } from '../testing/recordingHost'

const OPERATOR = 'op-token-update'
const DIGEST = 'ab'.repeat(32)
let host: RecordingHost | null = null
const backend = useSimBackend({
  token: OPERATOR,
  cleanUp: async ({ sim }) => {
    host?.remove()
    host = null
    vi.restoreAllMocks()
    await simControl(sim, 'client-update', { mode: 'none', platforms: ['windows', 'linux'] }, 'PUT')
  },
})

const asOperator = () => backend.store.connect({ config: { baseUrl: backend.sim.url, token: OPERATOR, authMode: 'admin' }, persist: false })
const asDevice = () => backend.store.connect({ config: { baseUrl: backend.sim.url, deviceToken: SHOP_A_DEVICE }, persist: false })
const offer = (mode: string) => simControl(backend.sim, 'client-update', { mode }, 'PUT')

describe('client version and update record', () => {
  it.each([
    ['1.0.9', '1.0.9'],
    [' 2.10.0 ', '2.10.0'],
    ['1.0.9-beta', '0.1.0'],
    ['v1.0.9', '0.1.0'],
    ['1.0', '0.1.0'],
    [undefined, '0.1.0'],
  ])('version %j is sent as %s', (version, expected) => {
    expect(normalizeClientVersion(version)).toBe(expected)
  })

  const answer = { available: true, version: '1.1.0', url: 'http://s/a.msi', sha256: DIGEST, notes: 'n', file: 'a.msi' }
  it.each([
    ['a full answer', answer, { available: true, url: 'http://s/a.msi', sha256: DIGEST, mandatory: true, file: 'a.msi' }],
    ['an empty url', { ...answer, url: ' ' }, { available: false, url: '', mandatory: false }],
    ['a missing version', { ...answer, version: '' }, { available: false, url: '' }],
    ['available not exactly true', { ...answer, available: 'yes' }, { available: false }],
    ['an upper-case digest', { ...answer, sha256: DIGEST.toUpperCase() }, { sha256: DIGEST }],
    ['a digest of 63 digits', { ...answer, sha256: DIGEST.slice(1) }, { sha256: '' }],
    ['a digest with a letter beyond f', { ...answer, sha256: `g${DIGEST.slice(1)}` }, { sha256: '' }],
    ['mandatory false', { ...answer, mandatory: false }, { mandatory: false }],
  ])('reads %s', (_name, input, expected) => {
    expect(clientUpdateOf(input)).toMatchObject(expected)
  })

  it('leaves out an empty installer name', () => {
    expect(clientUpdateOf({ ...answer, file: '' })).not.toHaveProperty('file')
  })
})

describe('update check against the server', () => {
  it('asks with the normalised version and finds nothing newer', async () => {
    await asOperator()
    const fetchSpy = vi.spyOn(globalThis, 'fetch')
    await expect(backend.store.checkClientUpdate()).resolves.toMatchObject({ available: false, url: '' })
    expect(String(fetchSpy.mock.calls[0][0])).toBe(`${backend.sim.url}/client/update?platform=windows&current_version=1.0.9`)
    expect([backend.store.clientVersion, backend.store.clientUpdateStatus, backend.store.clientUpdateAvailable]).toEqual([
      '1.0.9',
      'latest',
      false,
    ])
    await expect(backend.store.installClientUpdate()).rejects.toThrow('当前已经是最新版本')
    expect(backend.store.clientUpdateStatus).toBe('latest')
  })

  it.each([
    ['newer', false],
    ['mandatory', true],
  ])('finds a %s installer', async (mode, mandatory) => {
    await offer(mode)
    await asOperator()
    const update = await backend.store.checkClientUpdate()
    expect(update).toMatchObject({ available: true, version: '1.1.0', mandatory, file: 'KOVRA_1.1.0_x64_zh-CN.msi' })
    expect(update.url.startsWith(`${backend.sim.url}/client/update/download/`)).toBe(true)
    expect([backend.store.clientUpdateStatus, backend.store.clientUpdateAvailable]).toEqual(['available', true])
  })

  it('records a failed check', async () => {
    await asOperator()
    await simControl(backend.sim, 'fail-next', { status: 503, body: { detail: '更新服务不可用' }, path: '/client/update' })
    await expect(backend.store.checkClientUpdate()).rejects.toMatchObject({ status: 503 })
    expect([backend.store.clientUpdateStatus, backend.store.clientUpdateError]).toEqual(['failed', '更新服务不可用'])
  })

  it('cannot install outside the desktop host', async () => {
    await offer('newer')
    await asOperator()
    await expect(backend.store.installClientUpdate()).rejects.toThrow('请在 Windows 客户端内更新。')
    expect([backend.store.clientUpdateStatus, backend.store.clientUpdateError]).toEqual(['failed', '请在 Windows 客户端内更新。'])
  })

  it.each([
    ['operator', asOperator, { name: 'X-Kovra-Token', value: OPERATOR }],
    ['device', asDevice, { name: 'Authorization', value: `Bearer ${SHOP_A_DEVICE}` }],
  ])('hands the %s credential to the host, which can fetch the installer with it', async (_mode, connect, header) => {
    await offer('newer')
    await connect()
    host = installRecordingHost()
    await backend.store.installClientUpdate()
    expect(backend.store.clientUpdateStatus).toBe('installing')
    expect(host.invocations).toHaveLength(1)
    const { command, args } = host.invocations[0]
    const request = args.request as ClientUpdateDownloadRequest
    expect(command).toBe('download_and_install_update')
    expect(request).toMatchObject({ file_name: 'KOVRA_1.1.0_x64_zh-CN.msi', headers: [header] })

    const refused = await fetch(request.url)
    expect(refused.status).toBe(401)
    const download = await fetch(request.url, { headers: { [header.name]: header.value } })
    const digest = createHash('sha256')
      .update(Buffer.from(await download.arrayBuffer()))
      .digest('hex')
    expect(digest).toBe(request.sha256)
  })

  it('asks for the host’s own platform: a Linux client is offered the Debian package, which the host may only save', async () => {
    await offer('newer')
    await asDevice()
    host = installRecordingHost('linux')
    const fetchSpy = vi.spyOn(globalThis, 'fetch')
    const update = await backend.store.checkClientUpdate()
    expect(String(fetchSpy.mock.calls[0][0])).toBe(`${backend.sim.url}/client/update?platform=linux&current_version=1.0.9`)
    expect(update).toMatchObject({ available: true, version: '1.1.0', file: 'KOVRA_1.1.0_all.deb' })

    // A real package, with the digest the server announced.
    const download = await fetch(update.url, { headers: { Authorization: `Bearer ${SHOP_A_DEVICE}` } })
    expect(download.headers.get('content-type')).toBe('application/vnd.debian.binary-package')
    const bytes = Buffer.from(await download.arrayBuffer())
    expect(bytes.subarray(0, 21).toString('latin1')).toBe('!<arch>\ndebian-binary')
    expect(createHash('sha256').update(bytes).digest('hex')).toBe(update.sha256)

    // Nothing on the desktop opens it: the host keeps it and says where.
    host.answer = async () => ({ saved_path: '/tmp/KOVRA/updates/KOVRA_1.1.0_all.deb' })
    await backend.store.installClientUpdate()
    expect([backend.store.clientUpdateStatus, backend.store.clientUpdateSavedPath]).toEqual([
      'saved',
      '/tmp/KOVRA/updates/KOVRA_1.1.0_all.deb',
    ])
  })

  it('finds nothing for a platform the server has no installer for', async () => {
    await simControl(backend.sim, 'client-update', { mode: 'mandatory', platforms: ['windows'] }, 'PUT')
    await asOperator()
    host = installRecordingHost('linux')
    await expect(backend.store.checkClientUpdate()).resolves.toMatchObject({ available: false, url: '', mandatory: false })
    expect([backend.store.clientUpdateStatus, backend.store.clientUpdateAvailable]).toEqual(['latest', false])
    // The Windows client of the same server is still offered its installer.
    host.remove()
    host = installRecordingHost('windows')
    await expect(backend.store.checkClientUpdate()).resolves.toMatchObject({ available: true, file: 'KOVRA_1.1.0_x64_zh-CN.msi' })
  })

  it('offers a wrong digest in bad-digest mode, and reports the host’s refusal', async () => {
    await offer('bad-digest')
    await asOperator()
    host = installRecordingHost()
    host.answer = async () => {
      throw new Error('安装包校验失败')
    }
    await expect(backend.store.installClientUpdate()).rejects.toThrow('安装包校验失败')
    expect([backend.store.clientUpdateStatus, backend.store.clientUpdateError]).toEqual(['failed', '安装包校验失败'])
    const request = host.invocations[0].args.request as ClientUpdateDownloadRequest
    const download = await fetch(request.url, { headers: { 'X-Kovra-Token': OPERATOR } })
    const digest = createHash('sha256')
      .update(Buffer.from(await download.arrayBuffer()))
      .digest('hex')
    expect(request.sha256).toMatch(/^[0-9a-f]{64}$/)
    expect(digest).not.toBe(request.sha256)
  })
})
