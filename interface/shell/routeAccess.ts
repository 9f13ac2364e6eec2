// Which paths the feature switches allow, and the guard that keeps the current route allowed.
import { watch } from 'vue'
import { useRoute, useRouter } from 'vue-router'
import { useBackendStore } from '@/core/backend'

export interface RouteAccess {
  platformEnabled: boolean
  processingEnabled: boolean
}

export function isPlatformBound(path: string): boolean {
  return path === '/' || path.startsWith('/new/') || path.startsWith('/tasks') || path.startsWith('/accounts')
}

export function isPathAllowed(path: string, access: RouteAccess): boolean {
  if (path.startsWith('/processor')) return access.processingEnabled && access.platformEnabled
  if (isPlatformBound(path)) return access.platformEnabled
  return true
}

/** Runs at mount and on every change of path or switches; `onNoPlatform` closes the new-task menu. */
export function useRouteGuard(onNoPlatform: () => void): void {
  const backend = useBackendStore()
  const route = useRoute()
  const router = useRouter()
  watch(
    () => [route.path, backend.customerEnabledPlatforms.join(','), backend.customerMaterialProcessingEnabled] as const,
    ([path]) => {
      const access = {
        platformEnabled: backend.customerEnabledPlatforms.length > 0,
        processingEnabled: backend.customerMaterialProcessingEnabled,
      }
      if (!access.platformEnabled) onNoPlatform()
      if (!isPathAllowed(path, access)) void router.replace('/settings')
    },
    { immediate: true },
  )
}
