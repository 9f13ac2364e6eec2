// Feature switches as the signed-in user sees them. Operators are never restricted.
import { computed, shallowRef, type Ref } from 'vue'
import { apiRequest, type RequestOptions } from './request'

export type PlatformCode = 'qn' | 'pdd' | 'dy'

export interface CustomerFeatureGates {
  ai_generation_enabled: boolean
  material_processing_enabled: boolean
  short_video_enabled: boolean
  platforms: Record<PlatformCode, boolean>
}

export const PLATFORM_CODES: readonly PlatformCode[] = ['qn', 'pdd', 'dy']

export function allFeaturesOn(): CustomerFeatureGates {
  return {
    ai_generation_enabled: true,
    material_processing_enabled: true,
    short_video_enabled: true,
    platforms: { qn: true, pdd: true, dy: true },
  }
}

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value)
}

/** Reads the answer's `config`: only an explicit false switches a feature off. */
export function featureGatesOf(answer: unknown): CustomerFeatureGates {
  const config = isObject(answer) ? answer.config : undefined
  if (!isObject(config)) throw new Error('Feature switch answer without config')
  const platforms = isObject(config.platforms) ? config.platforms : {}
  return {
    ai_generation_enabled: config.ai_generation_enabled !== false,
    material_processing_enabled: config.material_processing_enabled !== false,
    short_video_enabled: config.short_video_enabled !== false,
    platforms: { qn: platforms.qn !== false, pdd: platforms.pdd !== false, dy: platforms.dy !== false },
  }
}

/** The feature-switch members of the `backend` store. */
export function useCustomerFeatureGates(isAdmin: Ref<boolean>) {
  const customerFeatureGates = shallowRef<CustomerFeatureGates>(allFeaturesOn())
  const gates = customerFeatureGates

  const customerAiGenerationEnabled = computed(() => isAdmin.value || gates.value.ai_generation_enabled !== false)
  const customerMaterialProcessingEnabled = computed(() => isAdmin.value || gates.value.material_processing_enabled !== false)
  const customerShortVideoEnabled = computed(() => isAdmin.value || gates.value.short_video_enabled !== false)
  const customerEnabledPlatforms = computed<PlatformCode[]>(() =>
    PLATFORM_CODES.filter((code) => isAdmin.value || gates.value.platforms[code] !== false),
  )

  async function loadCustomerFeatureGates(options: Pick<RequestOptions, 'signal'> = {}): Promise<CustomerFeatureGates> {
    const loaded = featureGatesOf(await apiRequest('/config/customer-feature-gates', { signal: options.signal }))
    customerFeatureGates.value = loaded
    return loaded
  }

  /** `all` is the pseudo-platform of filters; a code without a switch counts as enabled. */
  function customerPlatformEnabled(platform: string): boolean {
    if (isAdmin.value || platform === 'all') return true
    return (gates.value.platforms as Record<string, boolean | undefined>)[platform] !== false
  }

  return {
    customerFeatureGates,
    customerAiGenerationEnabled,
    customerMaterialProcessingEnabled,
    customerShortVideoEnabled,
    customerEnabledPlatforms,
    loadCustomerFeatureGates,
    customerPlatformEnabled,
  }
}
