// Per-account publish settings as the panel holds them, and their wire form.
import { DEFAULT_SIZES, normalizeShippingTime, normalizeSizes } from '@/publish-form/sizeRules'
import { PRICING_STORAGE_KEY } from '@/publish-form/publishDefaults'

export interface ItemDefaultsForm {
  price: string[]
  shipping_time: string
  sizes: string[]
  save_as_draft: boolean
  put_in_warehouse: boolean
  enable_premium_sku: boolean
  premium_sku_suffix: string
  premium_sku_price_increment: string
  enable_size_level_spec_code: boolean
  pdd_group_price_percent: string
}

export interface ContentRules {
  publish_seed_after_item: boolean
  publish_search_after_item: boolean
  detect_duplicate_video: boolean
  topic_keyword: string
}

export interface PricingRule {
  multi_account_price_decrement_enabled: boolean
  multi_account_price_decrement_amount: string
}

export const DEFAULT_CONTENT_RULES: ContentRules = {
  publish_seed_after_item: false,
  publish_search_after_item: false,
  detect_duplicate_video: true,
  topic_keyword: '',
}

/** Digits and the first point only; the fallback when nothing is left. 12.3.4元 becomes 12.34. */
export function cleanNumber(value: unknown, fallback: string): string {
  const kept = String(value ?? '').replace(/[^\d.]/g, '')
  const point = kept.indexOf('.')
  const cleaned = point < 0 ? kept : kept.slice(0, point + 1) + kept.slice(point + 1).replace(/\./g, '')
  return cleaned || fallback
}

export function splitPrices(value: unknown): string[] {
  const parts = String(value ?? '')
    .split(/[\s,，、]+/)
    .filter(Boolean)
  return parts.length > 0 ? parts : ['888']
}

export function joinPrices(prices: readonly string[]): string {
  const cleaned = prices.map((price) => cleanNumber(price, '')).filter(Boolean)
  return cleaned.length > 0 ? cleaned.join(' ') : '888'
}

function trimmedOr(value: unknown, fallback: string): string {
  return String(value ?? '').trim() || fallback
}

export function itemFormOf(defaults: Record<string, unknown> | undefined | null): ItemDefaultsForm {
  const record = defaults ?? {}
  const sizes = Array.isArray(record.sizes) ? normalizeSizes(record.sizes.filter((size): size is string => typeof size === 'string')) : []
  return {
    price: splitPrices(record.price),
    shipping_time: normalizeShippingTime(record.shipping_time ?? '15') || '15',
    sizes: sizes.length > 0 ? sizes : [...DEFAULT_SIZES],
    save_as_draft: Boolean(record.save_as_draft),
    put_in_warehouse: Boolean(record.put_in_warehouse),
    enable_premium_sku: Boolean(record.enable_premium_sku),
    premium_sku_suffix: trimmedOr(record.premium_sku_suffix, '优质版'),
    premium_sku_price_increment: trimmedOr(record.premium_sku_price_increment, '5'),
    enable_size_level_spec_code: Boolean(record.enable_size_level_spec_code),
    pdd_group_price_percent: trimmedOr(record.pdd_group_price_percent, '95'),
  }
}

export function itemWireOf(form: ItemDefaultsForm): Record<string, unknown> {
  return {
    ...form,
    price: joinPrices(form.price),
    shipping_time: normalizeShippingTime(form.shipping_time) || '15',
    sizes: form.sizes.length > 0 ? normalizeSizes(form.sizes) : [...DEFAULT_SIZES],
    premium_sku_suffix: trimmedOr(form.premium_sku_suffix, '优质版'),
    premium_sku_price_increment: cleanNumber(form.premium_sku_price_increment, '5'),
    pdd_group_price_percent: cleanNumber(form.pdd_group_price_percent, '95'),
  }
}

export function contentRulesOf(rules: Record<string, unknown> | undefined | null): ContentRules {
  if (!rules) return { ...DEFAULT_CONTENT_RULES }
  return {
    publish_seed_after_item: rules.publish_seed_after_item === true,
    publish_search_after_item: rules.publish_search_after_item === true,
    detect_duplicate_video: rules.detect_duplicate_video === true,
    topic_keyword: String(rules.topic_keyword ?? ''),
  }
}

/** An account's key in the panel: owner, platform and alias. */
export function publishAccountKey(account: { user_id?: string | null; platform: string; id: string }): string {
  return `${account.user_id ?? ''}:${account.platform}:${account.id}`
}

function normalisedPricing(rule: Partial<PricingRule> | undefined): PricingRule {
  return {
    multi_account_price_decrement_enabled: Boolean(rule?.multi_account_price_decrement_enabled),
    multi_account_price_decrement_amount: String(rule?.multi_account_price_decrement_amount ?? '').trim() || '2',
  }
}

/**
 * Writes one platform's rule into the stored object. A stored text that does not parse is
 * replaced by a fresh object: otherwise the rule could never be saved again.
 */
export function writePlatformPricing(storage: Pick<Storage, 'getItem' | 'setItem'>, platform: string, rule: PricingRule): PricingRule {
  const written = normalisedPricing({
    ...rule,
    multi_account_price_decrement_amount: cleanNumber(rule.multi_account_price_decrement_amount, '2'),
  })
  let stored: Record<string, unknown> = {}
  try {
    const parsed: unknown = JSON.parse(storage.getItem(PRICING_STORAGE_KEY) || '{}')
    if (typeof parsed === 'object' && parsed !== null && !Array.isArray(parsed)) stored = parsed as Record<string, unknown>
  } catch {
    stored = {}
  }
  storage.setItem(PRICING_STORAGE_KEY, JSON.stringify({ ...stored, [platform]: written }))
  return written
}
