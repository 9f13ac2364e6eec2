import { createRouter, createWebHistory, type RouteLocationNormalizedLoaded, type RouteRecordRaw } from 'vue-router'
import OverviewPage from '@/workbench/OverviewPage.vue'

// Pages other than the first are set up when first visited: the script stays one file, but their
// modules run only then. Once made they are kept like any page.
const NewTaskPage = () => import('@/new-task/NewTaskPage.vue')
const ProcessorPage = () => import('@/processor/ProcessorPage.vue')
const TaskListPage = () => import('@/tasks/TaskListPage.vue')
const AccountsPage = () => import('@/accounts/AccountsPage.vue')
const SettingsPage = () => import('@/settings/SettingsPage.vue')

export const routes: RouteRecordRaw[] = [
  { path: '/', name: 'overview', component: OverviewPage },
  { path: '/new/:type', name: 'new-task', component: NewTaskPage, props: true },
  { path: '/processor', name: 'processor', component: ProcessorPage },
  { path: '/tasks', name: 'tasks', component: TaskListPage },
  { path: '/accounts', name: 'accounts', component: AccountsPage },
  { path: '/settings', name: 'settings', component: SettingsPage },
  { path: '/:unknown(.*)*', redirect: '/' },
]

export const router = createRouter({ history: createWebHistory(), routes })

/** Kept pages are cached by route name; each new-task type keeps its own editor. */
export function pageCacheKey(route: Pick<RouteLocationNormalizedLoaded, 'name' | 'params'>): string {
  const name = String(route.name ?? '')
  return name === 'new-task' ? `new-task:${String(route.params.type ?? '')}` : name
}
