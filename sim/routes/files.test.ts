// @vitest-environment node
import { afterAll, beforeAll, expect, it } from 'vitest'
import { existsSync } from 'node:fs'
import { join } from 'node:path'
import { startSim, type RunningSim } from '../server'
import { dataDirOf } from '../dataDir'

const OPERATOR = 'op-sim-files'
let sim: RunningSim

beforeAll(async () => {
  sim = await startSim({ port: 0, seed: 'empty', token: OPERATOR })
})
afterAll(() => sim.close())

const operator = { 'X-Kovra-Token': OPERATOR }

async function upload(names: string[]) {
  const form = new FormData()
  for (const name of names) form.append('files', new Blob([`content of ${name}`]), name)
  const response = await fetch(`${sim.url}/files/upload`, { method: 'POST', headers: operator, body: form })
  return { status: response.status, body: await response.json() }
}

it('keeps uploaded names inside the data folder', async () => {
  const { status, body } = await upload(['../../escape.txt', 'C:\\Users\\x\\photo.png', 'photo.png'])
  expect(status).toBe(200)
  expect(body.files.map((file: { name: string }) => file.name)).toEqual(['escape.txt', 'photo.png', 'photo-1.png'])
  for (const file of body.files) expect(existsSync(join(dataDirOf(sim.state), file.path))).toBe(true)
  expect(existsSync(join(dataDirOf(sim.state), '..', 'escape.txt'))).toBe(false)
})

it('requires a credential to upload and signs only paths inside the data folder', async () => {
  expect((await fetch(`${sim.url}/files/upload`, { method: 'POST', body: new FormData() })).status).toBe(401)
  const { body } = await upload(['a.txt'])
  const response = await fetch(`${sim.url}/files/preview-urls`, {
    method: 'POST',
    headers: { ...operator, 'Content-Type': 'application/json' },
    body: JSON.stringify([body.files[0].path, '../secret', '/etc/passwd']),
  })
  const { urls } = await response.json()
  expect(urls.map((entry: { path: string }) => entry.path)).toEqual([body.files[0].path])
  expect(urls[0].exp).toBeGreaterThan(Date.now() / 1000)
})

it('removes its temporary data folder on close', async () => {
  const other = await startSim({ port: 0, seed: 'empty' })
  const folder = dataDirOf(other.state)
  expect(existsSync(folder)).toBe(true)
  await other.close()
  expect(existsSync(folder)).toBe(false)
})
