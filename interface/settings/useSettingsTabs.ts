// The selected settings tab: follows the query `tab` and the tabs the feature switches leave visible.
import { computed, ref, watch } from 'vue'
import { useRoute } from 'vue-router'
import { useBackendStore } from '@/core/backend'
import { chooseSettingsTab, tabNamedByQuery, visibleSettingsTabs, type SettingsTab } from './settingsTabs'

export function useSettingsTabs() {
  const backend = useBackendStore()
  const route = useRoute()
  const selected = ref<SettingsTab>('publish')

  const visibleTabs = computed(() =>
    visibleSettingsTabs({
      isAdmin: backend.isAdmin,
      platformEnabled: backend.customerEnabledPlatforms.length > 0,
      aiGenerationEnabled: backend.customerAiGenerationEnabled,
      materialProcessingEnabled: backend.customerMaterialProcessingEnabled,
    }),
  )
  const visibleValues = computed(() => visibleTabs.value.map((tab) => tab.value))
  // Only a change of the value counts: following the same link again keeps a tab the user clicked.
  const namedTab = computed(() => (route.name === 'settings' ? tabNamedByQuery(route.query.tab) : null))

  watch(
    [() => visibleValues.value.join(','), namedTab],
    () => {
      selected.value = chooseSettingsTab(selected.value, visibleValues.value, namedTab.value)
    },
    { immediate: true },
  )

  return { selected, visibleTabs }
}
