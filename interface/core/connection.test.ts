import { afterEach, beforeEach, describe, expect, it } from 'vitest'
import { buildSettingsWith, compiledBuildSettings, FALLBACK_API_URL } from './buildSettings'
import {
  CONNECTION_STORAGE_KEY,
  currentConnection,
  loadStoredCredentials,
  normalizeConnection,
  operatorAddressOf,
  recordToSave,
  reloadCurrentConnection,
  resolveStoredConnection,
  saveConnection,
} from './connection'
import { installRecordingHost, type RecordingHost } from '../testing/recordingHost'

const DEFAULT = 'http://kovra.test:38110'
const SERVER = 'http://10.0.0.5:38110'
const shipped = buildSettingsWith({ appVersion: '1.0.9', defaultApiUrl: DEFAULT })
const noDefault = buildSettingsWith({})
const adminLogin = buildSettingsWith({ defaultApiUrl: DEFAULT, enableAdminLogin: '1' })
const tokenBuild = buildSettingsWith({ defaultApiUrl: DEFAULT, token: 'built-in' })
const lockedBuild = buildSettingsWith({ defaultApiUrl: DEFAULT, lockServerConfig: '1' })
const apiOverride = buildSettingsWith({ defaultApiUrl: DEFAULT, apiUrl: 'https://override.test/' })

const record = (fields: Record<string, unknown>) => JSON.stringify(fields)
const deviceRecord = record({ baseUrl: SERVER, authMode: 'device', deviceToken: ' dev-1 ', token: '', user: { id: 'u1', role: 'user' } })

describe('build settings', () => {
  it('this build compiles in the default server and the package version', () => {
    expect(compiledBuildSettings()).toMatchObject({ appVersion: '1.0.9', defaultApiUrl: FALLBACK_API_URL, token: '' })
  })
})

describe('normalizeConnection', () => {
  it.each([
    ['trims the address and drops trailing slashes', { baseUrl: '  http://h:1/api///  ' }, { baseUrl: 'http://h:1/api' }],
    ['uses the default address for a blank one', { baseUrl: '   ' }, { baseUrl: FALLBACK_API_URL }],
    ['uses the default address for slashes only', { baseUrl: ' // ' }, { baseUrl: FALLBACK_API_URL }],
    ['derives device mode from a device credential', { deviceToken: ' d ' }, { authMode: 'device', deviceToken: 'd' }],
    ['derives admin mode without a device credential', { token: ' t ' }, { authMode: 'admin', token: 't' }],
    ['keeps an explicit mode', { authMode: 'device', token: 't' }, { authMode: 'device' }],
    ['turns credentials into text', { token: 42, deviceToken: null }, { token: '42', deviceToken: '' }],
    ['drops a user without a text role', { user: { id: 'u', role: 1 } }, { user: null }],
    [
      'keeps a well-formed user and device',
      { user: { id: 'u', role: 'admin' }, device: { id: 'd' } },
      { user: { id: 'u', role: 'admin' }, device: { id: 'd' } },
    ],
    ['drops a device without a text id', { device: { id: 7 } }, { device: null }],
  ])('%s', (_name, input, expected) => {
    expect(normalizeConnection(input, noDefault)).toMatchObject(expected)
  })
})

describe('loading the stored record', () => {
  const defaults = { baseUrl: DEFAULT, token: '', authMode: 'device', deviceToken: '', user: null, device: null }

  it.each([
    ['no record', null, null, shipped, defaults],
    ['a damaged record', '{not json', null, shipped, defaults],
    ['a record that is not an object', '"text"', null, shipped, defaults],
    [
      'a device record with its credential',
      deviceRecord,
      null,
      shipped,
      { baseUrl: SERVER, authMode: 'device', deviceToken: 'dev-1', user: { id: 'u1', role: 'user' } },
    ],
    ['an address without credential, default server built in', record({ baseUrl: SERVER, authMode: 'device' }), null, shipped, defaults],
    [
      'an address without credential, no default built in',
      record({ baseUrl: SERVER, authMode: 'device' }),
      null,
      noDefault,
      { baseUrl: SERVER, authMode: 'device' },
    ],
    [
      'an operator record when operator login is not allowed',
      record({ baseUrl: SERVER, authMode: 'admin', token: 'op' }),
      null,
      shipped,
      defaults,
    ],
    [
      'an operator record when operator login is allowed',
      record({ baseUrl: SERVER, authMode: 'admin', token: 'op' }),
      null,
      adminLogin,
      { baseUrl: SERVER, authMode: 'admin', token: 'op' },
    ],
    ['a record under a built-in token', deviceRecord, null, tokenBuild, { baseUrl: DEFAULT, authMode: 'admin', token: 'built-in' }],
    ['a record under a locked build', deviceRecord, null, lockedBuild, defaults],
    [
      'credentials from the protected storage',
      record({ baseUrl: SERVER, authMode: 'device', deviceToken: '' }),
      { token: '', deviceToken: 'secret-dev' },
      shipped,
      { baseUrl: SERVER, deviceToken: 'secret-dev' },
    ],
    ['protected credentials over those left in the JSON', deviceRecord, { deviceToken: 'newer' }, shipped, { deviceToken: 'newer' }],
    [
      'mode derived from a protected device credential',
      record({ baseUrl: SERVER }),
      { deviceToken: 'd' },
      shipped,
      { authMode: 'device', deviceToken: 'd' },
    ],
    ['the API address override as default', null, null, apiOverride, { ...defaults, baseUrl: 'https://override.test' }],
  ])('%s', (_name, raw, credentials, settings, expected) => {
    expect(resolveStoredConnection(raw, credentials, settings)).toMatchObject(expected)
  })
})

describe('what a save remembers', () => {
  const device = normalizeConnection({ baseUrl: SERVER, authMode: 'device', deviceToken: 'dev-1', device: { id: 'd1' } })
  const operator = normalizeConnection({ baseUrl: 'http://ops.test:38110', authMode: 'admin', token: 'op' })
  const storedDevice = record({ baseUrl: SERVER, authMode: 'device', token: '', deviceToken: '', device: { id: 'd1' } })
  const afterOperator = record({
    baseUrl: SERVER,
    authMode: 'device',
    token: '',
    deviceToken: '',
    operatorBaseUrl: 'http://ops.test:38110',
  })

  it.each([
    [
      'a device connection',
      device,
      null,
      shipped,
      { baseUrl: SERVER, authMode: 'device', token: '', deviceToken: '', device: { id: 'd1' } },
      { token: '', deviceToken: 'dev-1' },
    ],
    // Not honoured at start by this build: only its address is kept, and the device stays remembered.
    [
      'an operator login over a stored device',
      operator,
      storedDevice,
      shipped,
      { ...JSON.parse(storedDevice), operatorBaseUrl: 'http://ops.test:38110' },
      null,
    ],
    ['an operator login with nothing stored', operator, null, shipped, { operatorBaseUrl: 'http://ops.test:38110' }, null],
    [
      'an operator login the build honours',
      operator,
      storedDevice,
      adminLogin,
      { baseUrl: 'http://ops.test:38110', authMode: 'admin', token: '', operatorBaseUrl: 'http://ops.test:38110' },
      { token: 'op', deviceToken: '' },
    ],
    [
      'a device connection after an operator login',
      device,
      afterOperator,
      shipped,
      { authMode: 'device', operatorBaseUrl: 'http://ops.test:38110' },
      { token: '', deviceToken: 'dev-1' },
    ],
  ])('%s', (_name, connection, previous, settings, expectedRecord, expectedCredentials) => {
    const { record: saved, credentials } = recordToSave(connection, previous, settings)
    expect(saved).toMatchObject(expectedRecord)
    expect(credentials).toEqual(expectedCredentials)
  })

  it.each([
    ['the last maintenance address', afterOperator, 'http://ops.test:38110'],
    ['an operator record of an earlier version', record({ baseUrl: SERVER, authMode: 'admin', token: '' }), SERVER],
    ['a device record alone', storedDevice, ''],
    ['no record', null, ''],
    ['a damaged record', '{not json', ''],
  ])('the operator’s address from %s', (_name, raw, expected) => {
    expect(operatorAddressOf(raw)).toBe(expected)
  })
})

describe('saving the current connection', () => {
  let host: RecordingHost | null = null
  const storedJson = () => JSON.parse(localStorage.getItem(CONNECTION_STORAGE_KEY) ?? 'null')

  beforeEach(() => localStorage.clear())
  afterEach(() => {
    host?.remove()
    host = null
    localStorage.clear()
    reloadCurrentConnection()
  })

  it('keeps credentials out of local storage and in the protected storage, and reads them back', async () => {
    host = installRecordingHost()
    const { connection, stored } = saveConnection({ baseUrl: ` ${SERVER}/ `, deviceToken: 'dev-1', user: { id: 'u1', role: 'user' } })
    await stored
    expect(connection).toMatchObject({ baseUrl: SERVER, deviceToken: 'dev-1' })
    expect(storedJson()).toMatchObject({ baseUrl: SERVER, authMode: 'device', token: '', deviceToken: '' })
    expect(JSON.parse(host.secrets.get(CONNECTION_STORAGE_KEY)!)).toEqual({ token: '', deviceToken: 'dev-1' })

    // A fresh page: the record alone falls back to the defaults until the credentials arrive.
    expect(reloadCurrentConnection().baseUrl).toBe(FALLBACK_API_URL)
    expect(await loadStoredCredentials()).toBe(true)
    expect(currentConnection()).toMatchObject({ baseUrl: SERVER, authMode: 'device', deviceToken: 'dev-1', user: { id: 'u1' } })
  })

  it('moves credentials of an older record into the protected storage on the next save', async () => {
    host = installRecordingHost()
    localStorage.setItem(CONNECTION_STORAGE_KEY, deviceRecord)
    expect(reloadCurrentConnection()).toMatchObject({ baseUrl: SERVER, deviceToken: 'dev-1' })
    await loadStoredCredentials()
    await saveConnection(currentConnection()).stored
    expect(storedJson().deviceToken).toBe('')
    expect(JSON.parse(host.secrets.get(CONNECTION_STORAGE_KEY)!).deviceToken).toBe('dev-1')
  })

  it('keeps credentials in memory when the protected storage fails or is missing, and says so when it fails', async () => {
    for (const [failing, problem] of [
      [true, 'Secret Service unavailable'],
      [false, null],
    ] as const) {
      host?.remove()
      host = failing ? installRecordingHost() : null
      if (host) host.failSecrets = true
      await expect(saveConnection({ baseUrl: SERVER, authMode: 'device', deviceToken: 'dev-1' }).stored).resolves.toBe(problem)
      expect(currentConnection()).toMatchObject({ baseUrl: SERVER, deviceToken: 'dev-1' })
      expect(storedJson().deviceToken).toBe('')
    }
  })

  it('lets a connection chosen meanwhile win over the late credential load', async () => {
    host = installRecordingHost()
    await saveConnection({ baseUrl: SERVER, deviceToken: 'dev-1' }).stored
    reloadCurrentConnection()
    const loading = loadStoredCredentials()
    saveConnection({ baseUrl: 'http://other.test', deviceToken: 'dev-2' })
    expect(await loading).toBe(false)
    expect(currentConnection()).toMatchObject({ baseUrl: 'http://other.test', deviceToken: 'dev-2' })
  })

  it('hands out copies', () => {
    const copy = currentConnection()
    copy.baseUrl = 'http://changed.test'
    expect(currentConnection().baseUrl).not.toBe('http://changed.test')
  })
})
