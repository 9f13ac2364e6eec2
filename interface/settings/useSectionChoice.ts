// The side sections a panel shows by role, and the selected one, kept among them.
import { computed, ref, watch, type Ref } from 'vue'
import { useBackendStore } from '@/core/backend'
import type { SettingsSection } from './widgets/SettingsPanelLayout.vue'

export type RoleSection<S> = SettingsSection<S> & { adminOnly?: boolean }

export function useSectionChoice<S extends string>(all: readonly RoleSection<S>[], fallback: S) {
  const backend = useBackendStore()
  const sections = computed(() => all.filter((entry) => backend.isAdmin || !entry.adminOnly))
  const section = ref(all[0].value) as Ref<S>
  watch(sections, (list) => {
    if (!list.some((entry) => entry.value === section.value)) section.value = list[0]?.value ?? fallback
  })
  return { sections, section }
}
