// The global feature switches for every ordinary customer: each flip saves the whole record.
// Flips may overlap; only the answer of the newest request is put on screen, so an older answer
// cannot bring back a value that the next flip would then save for everyone.
import { ref, shallowRef } from 'vue'
import { useBackendStore } from '@/core/backend'
import { allFeaturesOn, featureGatesOf, type CustomerFeatureGates } from '@/core/featureGates'
import { apiRequest, jsonPut } from '@/core/request'
import { failureMessage, showSettingsResult } from '../saveStatus'
import { cardOf, featureValue, withFeature, type FeatureKey } from './featureCards'

export function useGlobalFeatures() {
  const backend = useBackendStore()
  const gates = shallowRef<CustomerFeatureGates>(allFeaturesOn())
  const error = ref('')
  let newest = 0

  async function load(): Promise<void> {
    const ticket = ++newest
    try {
      const loaded = featureGatesOf(await apiRequest('/config/customer-feature-gates'))
      if (ticket === newest) gates.value = loaded
    } catch {
      // The switches on screen stay as they were.
    }
  }

  async function flip(key: FeatureKey): Promise<void> {
    const name = cardOf(key).label
    const old = featureValue(gates.value, key)
    gates.value = withFeature(gates.value, key, !old)
    error.value = ''
    const ticket = ++newest
    try {
      const saved = featureGatesOf(await apiRequest('/config/customer-feature-gates', jsonPut(gates.value)))
      if (ticket === newest) gates.value = saved
      void backend.loadCustomerFeatureGates().catch(() => undefined)
      showSettingsResult(true, `${name}${old ? '已关闭' : '已开启'}`)
    } catch (failure) {
      error.value = failureMessage(failure, '全局功能保存失败')
      if (ticket === newest) gates.value = withFeature(gates.value, key, old)
      showSettingsResult(false, `${name}保存失败`, failureMessage(failure))
    }
  }

  return { gates, error, load, flip }
}
