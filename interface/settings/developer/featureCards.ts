// The feature switches an operator edits, as cards: three features, then one per platform.
import { PLATFORM_CODES, type CustomerFeatureGates, type PlatformCode } from '@/core/featureGates'
import { platformLabel } from '@/ui/widgets/platforms'

export type FeatureFlag = 'ai_generation_enabled' | 'material_processing_enabled' | 'short_video_enabled'
export type FeatureKey = FeatureFlag | `platform:${PlatformCode}`

export interface FeatureCard {
  key: FeatureKey
  label: string
  description: string
}

export const FEATURE_CARDS: readonly FeatureCard[] = [
  { key: 'ai_generation_enabled', label: 'AI 生成', description: '允许客户使用 AI 生图' },
  { key: 'material_processing_enabled', label: '素材处理', description: '允许客户使用素材处理页' },
  { key: 'short_video_enabled', label: '短视频', description: '允许客户使用短视频素材' },
]

const PLATFORM_DESCRIPTIONS: Record<PlatformCode, string> = {
  qn: '淘宝/千牛商品发布',
  pdd: '拼多多商品发布',
  dy: '抖店商品发布',
}

export const PLATFORM_CARDS: readonly FeatureCard[] = PLATFORM_CODES.map((code) => ({
  key: `platform:${code}` as const,
  label: platformLabel(code) || '平台',
  description: PLATFORM_DESCRIPTIONS[code],
}))

/** The user-space dialog lists its switches in this order. */
export const USER_SPACE_SWITCH_ORDER: readonly FeatureKey[] = [
  'ai_generation_enabled',
  'short_video_enabled',
  'material_processing_enabled',
  'platform:qn',
  'platform:pdd',
  'platform:dy',
]

export function cardOf(key: FeatureKey): FeatureCard {
  return [...FEATURE_CARDS, ...PLATFORM_CARDS].find((card) => card.key === key)!
}

export function featureValue(gates: CustomerFeatureGates, key: FeatureKey): boolean {
  return key.startsWith('platform:') ? gates.platforms[key.slice(9) as PlatformCode] : gates[key as FeatureFlag]
}

/** A copy with one switch set; written in the record's field order. */
export function withFeature(gates: CustomerFeatureGates, key: FeatureKey, value: boolean): CustomerFeatureGates {
  const next: CustomerFeatureGates = {
    ai_generation_enabled: gates.ai_generation_enabled,
    material_processing_enabled: gates.material_processing_enabled,
    short_video_enabled: gates.short_video_enabled,
    platforms: { qn: gates.platforms.qn, pdd: gates.platforms.pdd, dy: gates.platforms.dy },
  }
  if (key.startsWith('platform:')) next.platforms[key.slice(9) as PlatformCode] = value
  else next[key as FeatureFlag] = value
  return next
}
