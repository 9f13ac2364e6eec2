// Build-time constants, replaced by the bundler.
declare const __KOVRA_APP_VERSION__: string
declare const __KOVRA_DEFAULT_API_URL__: string
declare const __KOVRA_API_URL__: string
declare const __KOVRA_TOKEN__: string
declare const __KOVRA_LOCK_SERVER_CONFIG__: string
declare const __KOVRA_ENABLE_ADMIN_LOGIN__: string

declare module '*.vue' {
  import type { DefineComponent } from 'vue'
  const component: DefineComponent<object, object, unknown>
  export default component
}
