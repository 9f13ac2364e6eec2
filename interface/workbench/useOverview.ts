// State of the workbench page: scope, load with error report, rows and totals.
import { computed, ref, watch, type Ref } from 'vue'
import { ChartColumn } from 'lucide-vue-next'
import { useBackendStore } from '@/core/backend'
import { useTasksStore } from '@/stores/tasks/store'
import { runLoaders } from '@/ui/widgets/loaders'
import { platformOptions } from '@/ui/widgets/platforms'
import type { PageActionItem } from '@/ui/widgets/PageActionNav.vue'
import { totalsOf, visibleRows } from './overviewFigures'

export function useOverview(isPageActive: Readonly<Ref<boolean>>) {
  const backend = useBackendStore()
  const tasks = useTasksStore()
  const scope = ref<string>('all')
  const loadError = ref<string | null>(null)
  const errorOpen = ref(false)

  const initialLoading = computed(() => tasks.loading && !tasks.dashboard)
  const scopeItems = computed<PageActionItem<string>[]>(() => [
    { value: 'all', label: '全部平台', shortLabel: '全部', icon: ChartColumn },
    ...platformOptions
      .filter((option) => backend.customerPlatformEnabled(option.value))
      .map((option) => ({ value: option.value, label: option.label, platform: option.value })),
  ])
  const rows = computed(() => visibleRows(tasks.dashboard, scope.value, (platform) => backend.customerPlatformEnabled(platform)))
  const totals = computed(() => totalsOf(rows.value))

  async function load(): Promise<void> {
    await runLoaders(
      [
        { label: '功能开关', run: () => backend.loadCustomerFeatureGates() },
        { label: '工作台数据', run: () => tasks.refresh() },
      ],
      (message) => {
        loadError.value = message
        errorOpen.value = message !== null
      },
    )
  }

  // A platform switched off takes its scope with it.
  watch(
    [scopeItems, scope],
    () => {
      if (!scopeItems.value.some((item) => item.value === scope.value)) scope.value = 'all'
    },
    { immediate: true },
  )

  // Loads at creation and each time the page is shown again.
  watch(
    isPageActive,
    (active) => {
      if (active) void load()
    },
    { immediate: true },
  )

  return { scope, scopeItems, rows, totals, initialLoading, loadError, errorOpen, load, loading: computed(() => tasks.loading) }
}
