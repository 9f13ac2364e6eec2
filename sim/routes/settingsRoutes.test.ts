// @vitest-environment node
// The server settings an operator edits from the panel: developer switches, diagnostics, relay
// deployment, storage usage and a queue reset that only partly cleans up.
import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import { startSim, type RunningSim } from '../server'
import { simCall } from '../testing'

const OPERATOR_TOKEN = 'op-sim-settings-secret'
const operator = { 'X-Kovra-Token': OPERATOR_TOKEN }
const device = { Authorization: 'Bearer dev_demo_a1' }
let sim: RunningSim

beforeAll(async () => {
  sim = await startSim({ port: 0, seed: 'demo', token: OPERATOR_TOKEN, testControls: true, speed: 50 })
})
afterAll(() => sim.close())

const call = (who: Record<string, string>, method: string, path: string, body?: unknown) => simCall(sim, who, method, path, body)

describe('developer switches', () => {
  it('stores the whole record, reads a missing flag as off and lets every user read it', async () => {
    const stored = await call(operator, 'PUT', '/config/development', {
      task_log_collection_enabled: true,
      worker_profile_parallel_enabled: true,
    })
    expect(stored).toEqual({
      status: 200,
      body: {
        config: {
          keep_browser_open_on_publish_error: false,
          worker_profile_parallel_enabled: true,
          account_login_headed_enabled: false,
          task_log_collection_enabled: true,
        },
      },
    })
    expect((await call(device, 'GET', '/config/development')).body).toEqual(stored.body)
  })

  it.each([
    ['a non-operator', device, { task_log_collection_enabled: true }, 403],
    ['a flag that is not a boolean', operator, { task_log_collection_enabled: 'yes' }, 422],
    ['a body that is not an object', operator, [true], 422],
  ])('refuses %s', async (_, who, body, status) => {
    expect((await call(who, 'PUT', '/config/development', body)).status).toBe(status)
  })
})

describe('diagnostics', () => {
  it('answers a flat record for the operator without any credential value in it', async () => {
    const { status, body } = await call(operator, 'GET', '/config')
    expect(status).toBe(200)
    expect(Object.values(body).every((value) => value === null || typeof value !== 'object')).toBe(true)
    expect(JSON.stringify(body)).not.toContain(OPERATOR_TOKEN)
    expect(JSON.stringify(body)).not.toContain('dev_demo')
    expect((await call(device, 'GET', '/config')).status).toBe(403)
  })
})

describe('relay deployment', () => {
  it.each([
    [{ server_address: '', server_password: 'pw', relay_domain: null }, '请填写服务器地址'],
    [{ server_address: '203.0.113.9', server_password: '', relay_domain: null }, '请填写服务器密码'],
    [{ server_address: '203.0.113.9; rm -rf /', server_password: 'pw', relay_domain: null }, '服务器地址只能是主机名或 IP 地址'],
    [{ server_address: '203.0.113.9', server_password: 'pw', relay_domain: 'a/b' }, '中转域名只能是主机名'],
    [{ server_address: '203.0.113.9', server_password: 'x'.repeat(257), relay_domain: null }, '服务器密码不能超过 256 个字符'],
  ])('refuses %j', async (body, detail) => {
    expect(await call(operator, 'POST', '/admin/relay/deploy', body)).toEqual({ status: 422, body: { detail } })
  })

  it('switches the relay of the server information on', async () => {
    expect((await call(device, 'POST', '/admin/relay/deploy', { server_address: 'relay.example.com', server_password: 'pw' })).status).toBe(
      403,
    )
    const deployed = await call(operator, 'POST', '/admin/relay/deploy', {
      server_address: '203.0.113.9',
      server_password: 'very-secret-pw',
      relay_domain: 'relay.example.com',
    })
    expect(deployed.status).toBe(200)
    expect(deployed.body.public_url).toBe('https://relay.example.com')
    const info = await call(operator, 'GET', '/server/info')
    expect(info.body.relay).toEqual({ enabled: true, status: 'running', public_url: 'https://relay.example.com' })
  })
})

describe('storage usage and reset', () => {
  it('reports the task cache, then a reset that names the files it could not remove', async () => {
    expect((await call(device, 'GET', '/system/storage-usage')).status).toBe(403)
    const usage = await call(operator, 'GET', '/system/storage-usage')
    expect(usage.body.entries.map((entry: { key: string }) => entry.key)).toEqual(['task_cache', 'task_logs', 'task_database'])

    const failures = [
      { target: '任务缓存', path: 'data/cache/tasks/7', detail: '文件被占用' },
      { target: '内部事件', detail: '数据库忙' },
    ]
    const planned = await fetch(`${sim.url}/__sim/tasks/reset-failures`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ failures }),
    })
    expect(planned.status).toBe(204)
    const partial = await call(operator, 'POST', '/tasks/reset')
    expect(partial.body).toMatchObject({ complete: false, cleanup_failures: failures })
    expect((await call(operator, 'GET', '/tasks')).body).toEqual([])

    // The plan is used up: the next reset completes.
    expect((await call(operator, 'POST', '/tasks/reset')).body).toMatchObject({ complete: true, cleanup_failures: [] })
  })
})
