// Publishing defaults of one account as the flow uses them: from the server's per-account
// settings, or resolved locally from the publish item configuration.
import { normalizeShippingTime, normalizeSizes, DEFAULT_SIZES } from './sizeRules'
import type { PlatformPricing } from './taskBody'

export type ItemFields = Record<string, unknown>

export interface PublishItemConfig extends ItemFields {
  colors?: unknown
  platform_configs?: Record<string, ItemFields>
  platform_shipping_times?: Record<string, unknown>
  account_configs?: Record<string, ItemFields>
}

export interface ItemDefaults {
  shipping_time: string
  sizes: string[]
  enable_premium_sku: boolean
}

function record(value: unknown): ItemFields | undefined {
  return typeof value === 'object' && value !== null && !Array.isArray(value) ? (value as ItemFields) : undefined
}

function sizesOf(value: unknown): string[] {
  return Array.isArray(value) ? normalizeSizes(value.filter((size): size is string => typeof size === 'string')) : []
}

function firstText(...values: unknown[]): string {
  for (const value of values) {
    const text = value === undefined || value === null ? '' : String(value).trim()
    if (text) return text
  }
  return ''
}

function level(fields: ItemFields | undefined, fallback: ItemDefaults, extraShipping?: unknown): ItemDefaults {
  const sizes = sizesOf(fields?.sizes)
  return {
    shipping_time: normalizeShippingTime(firstText(fields?.shipping_time, extraShipping, fallback.shipping_time)) || '15',
    sizes: sizes.length > 0 ? sizes : fallback.sizes,
    enable_premium_sku: typeof fields?.enable_premium_sku === 'boolean' ? fields.enable_premium_sku : fallback.enable_premium_sku,
  }
}

/** Configuration, then its platform entry, then the account entry, each falling back to the one before. */
export function resolveLocalDefaults(config: PublishItemConfig, platform: string, accountId: string): ItemDefaults {
  const P = platform.trim()
  const I = accountId.trim()
  const baseSizes = sizesOf(config.sizes)
  const base: ItemDefaults = {
    shipping_time: normalizeShippingTime(config.shipping_time) || '15',
    sizes: baseSizes.length > 0 ? baseSizes : [...DEFAULT_SIZES],
    enable_premium_sku: config.enable_premium_sku === true,
  }
  const platformLevel = level(record(config.platform_configs?.[P]), base, record(config.platform_shipping_times)?.[P])
  const account = record(record(config.account_configs)?.[`${P}:${I}`])
  if (!account) return { ...platformLevel, enable_premium_sku: false }
  return level(account, platformLevel)
}

export const PRICING_STORAGE_KEY = 'kovra-publish-platform-pricing'

/** The client-local multi-account pricing rule of a platform; defaults when unreadable. */
export function readPlatformPricing(storage: Pick<Storage, 'getItem'>, platform: string): PlatformPricing {
  const fallback = { multi_account_price_decrement_enabled: false, multi_account_price_decrement_amount: '2' }
  try {
    const stored = record(JSON.parse(storage.getItem(PRICING_STORAGE_KEY) || '{}'))
    const entry = record(stored?.[platform])
    if (!entry) return fallback
    const amount = firstText(entry.multi_account_price_decrement_amount)
    return {
      multi_account_price_decrement_enabled: Boolean(entry.multi_account_price_decrement_enabled),
      multi_account_price_decrement_amount: amount || '2',
    }
  } catch {
    return fallback
  }
}

/** Cache key of an account's item defaults fetched from the server. */
export function defaultsCacheKey(account: { user_id?: string | null; platform: string; id: string }): string {
  return `${account.user_id ?? ''}:${account.platform}:${account.id}`
}

/** The server's item defaults reduced to the three values the flow uses. */
export function serverDefaultsOf(defaults: ItemFields): ItemDefaults {
  return {
    shipping_time: normalizeShippingTime(defaults.shipping_time),
    sizes: sizesOf(defaults.sizes),
    enable_premium_sku: defaults.enable_premium_sku === true,
  }
}
