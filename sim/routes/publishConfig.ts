// The publish item configuration and per-account publish settings, as the new-task flow reads them.
// Some demo accounts have no stored item defaults, so clients resolve theirs from the configuration.
import type { FastifyPluginAsync, FastifyRequest } from 'fastify'
import { AccountProblem, accountStoreOf } from '../accountStore'
import { callerOf } from '../auth'
import type { SimState } from '../state'
import { readAccountPublishWrite } from './publishSettingsBody'

export interface SimPublishSettings {
  item_defaults?: Record<string, unknown>
  content_rules?: Record<string, unknown>
}

const DEFAULT_CONTENT_RULES = {
  publish_seed_after_item: false,
  publish_search_after_item: false,
  detect_duplicate_video: true,
  topic_keyword: '',
}

export function publishItemConfigOf(state: SimState): Record<string, unknown> {
  return state.resource('publish-item-config', () => ({
    price: '888',
    shipping_time: '15',
    sizes: ['S', 'M', 'L'],
    enable_premium_sku: false,
    premium_sku_suffix: '优质版',
    premium_sku_price_increment: '5',
    multi_account_price_decrement_enabled: false,
    multi_account_price_decrement_amount: '2',
    enable_size_level_spec_code: false,
    pdd_group_price_percent: '95',
    colors: [],
    platform_configs: { pdd: { shipping_time: '5', sizes: ['M', 'L', 'XL'] } },
    platform_shipping_times: { dy: '48' },
    // The discount shop sells one-size goods with a premium version; others use the platform level.
    account_configs: { 'pdd:pdd-outlet': { shipping_time: '3', sizes: ['均码'], enable_premium_sku: true } },
  }))
}

/** Stored settings by `<owner user id>:<platform>:<account id>`; the operator's own space is `admin`. */
export function publishSettingsOf(state: SimState): Map<string, SimPublishSettings> {
  return state.resource(
    'publish-settings',
    () =>
      new Map<string, SimPublishSettings>([
        // Stored for two demo accounts only: the rest are resolved from the configuration.
        [
          publishSettingsKey('admin', 'qn', 'qn-flagship'),
          {
            item_defaults: {
              price: '99',
              shipping_time: '48',
              sizes: ['S', 'M', 'L', 'XL'],
              enable_premium_sku: true,
              premium_sku_suffix: '优质版',
            },
          },
        ],
        [publishSettingsKey('u-shop-a', 'qn', 'hd-qn-01'), { item_defaults: { price: '129', shipping_time: '7', sizes: ['M', 'L'] } }],
      ]),
  )
}

export function publishSettingsKey(owner: string, platform: string, accountId: string): string {
  return `${owner}:${platform}:${accountId}`
}

const MAX_QUERY_TEXT = 200

type SettingsQuery = { platform?: string; account_id?: string; user_id?: string }

/** Platform, account and owning space a request names, or the reason it names none. */
function settingsTarget(
  request: FastifyRequest<{ Querystring: SettingsQuery }>,
): { platform: string; accountId: string; owner: string } | string {
  const { platform = '', account_id: accountId = '', user_id: userId = '' } = request.query
  if (!['qn', 'pdd', 'dy'].includes(platform)) return '发布平台无效'
  if (accountId.length > MAX_QUERY_TEXT || userId.length > MAX_QUERY_TEXT) return '参数过长'
  const { user } = callerOf(request)
  // Only the operator may reach another user space's settings.
  return { platform, accountId, owner: user.role === 'admin' ? userId || 'admin' : user.id }
}

function settingsAnswer(platform: string, accountId: string, stored: SimPublishSettings | undefined): Record<string, unknown> {
  return {
    platform,
    account_id: accountId,
    ...(stored?.item_defaults ? { item_defaults: stored.item_defaults } : {}),
    content_rules: stored?.content_rules ?? DEFAULT_CONTENT_RULES,
  }
}

export const publishConfigRoutes: FastifyPluginAsync<{ state: SimState }> = async (app, { state }) => {
  app.get('/config/publish-item', async () => ({ config: publishItemConfigOf(state) }))

  app.get<{ Querystring: SettingsQuery }>('/config/publish-settings', async (request, reply) => {
    const target = settingsTarget(request)
    if (typeof target === 'string') return reply.code(422).send({ detail: target })
    const { platform, accountId, owner } = target
    const stored = accountId ? publishSettingsOf(state).get(publishSettingsKey(owner, platform, accountId)) : undefined
    return settingsAnswer(platform, accountId, stored)
  })

  // One part per write: the item defaults or the content rules of one account.
  app.put<{ Querystring: SettingsQuery }>('/config/publish-settings/account', async (request, reply) => {
    const target = settingsTarget(request)
    if (typeof target === 'string') return reply.code(422).send({ detail: target })
    const { platform, accountId, owner } = target
    if (!accountId) return reply.code(422).send({ detail: '请指定发布账号 account_id' })
    try {
      accountStoreOf(state).resolve(callerOf(request), platform, accountId, owner)
    } catch (failure) {
      if (failure instanceof AccountProblem) return reply.code(404).send({ detail: failure.message })
      throw failure
    }
    const read = readAccountPublishWrite(request.body)
    if ('problems' in read) return reply.code(422).send({ detail: read.problems })
    const key = publishSettingsKey(owner, platform, accountId)
    const stored = { ...publishSettingsOf(state).get(key), ...read.part }
    publishSettingsOf(state).set(key, stored)
    state.broadcast('publish_settings.updated', { platform, account_id: accountId, user_id: owner }, { userId: owner })
    return settingsAnswer(platform, accountId, stored)
  })
}
