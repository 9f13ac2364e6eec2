// One-step relay deployment: the operator names a machine and its password; the relay record of
// /server/info then reports the relay as available. The password is checked and never kept.
import type { FastifyPluginAsync } from 'fastify'
import { requireAdmin } from '../auth'
import type { SimState } from '../state'
import { relayOf } from './identity'

const HOST_NAME = /^[A-Za-z0-9](?:[A-Za-z0-9.-]{0,251}[A-Za-z0-9])?$/
const MAX_PASSWORD_LENGTH = 256

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value)
}

/** The deployment request, or the reason it is refused. */
function readDeployRequest(body: unknown): { address: string; domain: string | null } | { problem: string } {
  if (!isObject(body)) return { problem: '请求内容必须是 JSON 对象' }
  const { server_address: address, server_password: password, relay_domain: domain } = body
  if (typeof address !== 'string' || !address.trim()) return { problem: '请填写服务器地址' }
  if (!HOST_NAME.test(address.trim())) return { problem: '服务器地址只能是主机名或 IP 地址' }
  if (typeof password !== 'string' || !password) return { problem: '请填写服务器密码' }
  if (password.length > MAX_PASSWORD_LENGTH) return { problem: `服务器密码不能超过 ${MAX_PASSWORD_LENGTH} 个字符` }
  if (domain !== null && domain !== undefined && (typeof domain !== 'string' || !HOST_NAME.test(domain))) {
    return { problem: '中转域名只能是主机名' }
  }
  return { address: address.trim(), domain: typeof domain === 'string' ? domain : null }
}

export const relayRoutes: FastifyPluginAsync<{ state: SimState }> = async (app, { state }) => {
  app.post('/admin/relay/deploy', async (request, reply) => {
    if (!requireAdmin(request, reply)) return reply
    const read = readDeployRequest(request.body)
    if ('problem' in read) return reply.code(422).send({ detail: read.problem })
    const relay = relayOf(state)
    relay.enabled = true
    relay.status = 'running'
    relay.public_url = `https://${read.domain ?? read.address}`
    return { public_url: relay.public_url, message: `中转服务器部署完成：${read.address}` }
  })
}
