import { createRouter, createWebHistory } from 'vue-router'
import PlaceholderPage from './PlaceholderPage.vue'

export const router = createRouter({
  history: createWebHistory(),
  routes: [{ path: '/:path(.*)*', name: 'placeholder', component: PlaceholderPage }],
})
