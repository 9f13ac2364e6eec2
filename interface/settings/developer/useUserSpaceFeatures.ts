// The feature dialog of one user space: its own switches, or back to the global ones.
import { computed, ref, shallowRef } from 'vue'
import { allFeaturesOn, featureGatesOf, type CustomerFeatureGates } from '@/core/featureGates'
import { apiRequest, jsonPut } from '@/core/request'
import { failureMessage, showSettingsResult } from '../saveStatus'
import { featureValue, withFeature, type FeatureKey } from './featureCards'

export interface UserSpace {
  id: string
  label: string
}

export function useUserSpaceFeatures() {
  const space = ref<UserSpace | null>(null)
  const gates = shallowRef<CustomerFeatureGates>(allFeaturesOn())
  const overridden = ref(false)
  const loading = ref(false)
  const loadFailed = ref(false)
  const saving = ref(false)
  let opened = 0

  const open = computed(() => space.value !== null)
  // After a failed load the switches are not this space's: saving them would overwrite its record.
  const canSave = computed(() => !loading.value && !saving.value && !loadFailed.value)

  function pathOf(id: string): string {
    return `/config/customer-feature-gates/users/${encodeURIComponent(id)}`
  }

  async function openFor(id: string, label: string): Promise<void> {
    const ticket = ++opened
    space.value = { id, label: label.trim() || id }
    gates.value = allFeaturesOn()
    overridden.value = false
    loadFailed.value = false
    loading.value = true
    try {
      const answer = await apiRequest<{ overridden?: unknown }>(pathOf(id))
      if (ticket !== opened) return
      gates.value = featureGatesOf(answer)
      overridden.value = answer?.overridden === true
    } catch (failure) {
      if (ticket !== opened) return
      overridden.value = false
      loadFailed.value = true
      showSettingsResult(false, '功能权限加载失败', failureMessage(failure))
    } finally {
      if (ticket === opened) loading.value = false
    }
  }

  function close(): void {
    if (saving.value) return
    opened++
    space.value = null
    loading.value = false
  }

  function toggle(key: FeatureKey): void {
    if (overridden.value && !loading.value) gates.value = withFeature(gates.value, key, !featureValue(gates.value, key))
  }

  async function save(): Promise<void> {
    const target = space.value
    if (!target || !canSave.value) return
    saving.value = true
    try {
      if (overridden.value) {
        await apiRequest(pathOf(target.id), jsonPut(gates.value))
        showSettingsResult(true, '已为该用户空间单独配置功能权限')
      } else {
        await apiRequest(pathOf(target.id), { method: 'DELETE' })
        showSettingsResult(true, '该用户空间已恢复跟随全局功能')
      }
      saving.value = false
      close()
    } catch (failure) {
      showSettingsResult(false, '功能权限保存失败', failureMessage(failure))
    } finally {
      saving.value = false
    }
  }

  return { space, open, gates, overridden, loading, loadFailed, saving, canSave, openFor, close, toggle, save }
}
