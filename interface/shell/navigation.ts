// The rail's navigation items and when they are shown and highlighted.
import type { Component } from 'vue'
import { ClipboardList, House, Images, Settings, Store } from 'lucide-vue-next'

export interface NavItem {
  label: string
  path: string
  icon: Component
  needs: 'platform' | 'processing' | 'nothing'
}

export const NAV_ITEMS: readonly NavItem[] = [
  { label: '工作台', path: '/', icon: House, needs: 'platform' },
  { label: '任务队列', path: '/tasks', icon: ClipboardList, needs: 'platform' },
  { label: '素材处理', path: '/processor', icon: Images, needs: 'processing' },
  { label: '账号管理', path: '/accounts', icon: Store, needs: 'platform' },
  { label: '设置', path: '/settings', icon: Settings, needs: 'nothing' },
]

export function visibleNavItems(platformEnabled: boolean, processingEnabled: boolean): NavItem[] {
  return NAV_ITEMS.filter((item) => {
    if (item.needs === 'nothing') return true
    if (item.needs === 'processing') return platformEnabled && processingEnabled
    return platformEnabled
  })
}

/** `/` only on exactly `/`; every other item while the path starts with its own. */
export function isNavItemActive(item: Pick<NavItem, 'path'>, currentPath: string): boolean {
  return item.path === '/' ? currentPath === '/' : currentPath.startsWith(item.path)
}
