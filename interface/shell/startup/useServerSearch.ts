// "搜索服务端" of the connection form: asks the host to look for servers (this machine's ports on
// Linux, the private networks on Windows), then reads each one's name and version. It runs only
// when asked: nothing searches the network by itself.
import { onScopeDispose, ref, shallowRef } from 'vue'
import { invoke, isDesktopHost } from '@/core/host'
import { requestWith } from '@/core/request'
import { foundAddresses, shownServerText, type FoundServer } from './serverSearch'

/** The host's search ends within seconds; past this the page stops waiting for it. */
export const SEARCH_TIMEOUT_MS = 60_000
/** Each found server has this long to say who it is. */
const INFO_TIMEOUT_MS = 4_000

export type SearchState = 'idle' | 'searching' | 'reading' | 'done' | 'failed'

export function useServerSearch() {
  const state = ref<SearchState>('idle')
  const servers = shallowRef<FoundServer[]>([])
  const error = ref('')
  const elapsedSeconds = ref(0)
  let clock: ReturnType<typeof setInterval> | null = null
  let generation = 0

  function stopClock(): void {
    if (clock !== null) clearInterval(clock)
    clock = null
  }
  onScopeDispose(() => {
    generation += 1
    stopClock()
  })

  async function describe(baseUrl: string): Promise<FoundServer> {
    try {
      // The health answer needs no credential: the one thing the form does not have yet.
      const health = await requestWith<Record<string, unknown> | null>({ baseUrl }, '/health', {
        timeoutMs: INFO_TIMEOUT_MS,
        totalTimeoutMs: INFO_TIMEOUT_MS,
      })
      return { baseUrl, name: shownServerText(health?.name ?? health?.service), version: shownServerText(health?.version, 20) }
    } catch {
      // Found but silent now: still offered, by its address alone.
      return { baseUrl, name: '', version: '' }
    }
  }

  async function search(): Promise<void> {
    if (state.value === 'searching' || state.value === 'reading') return
    const mine = ++generation
    servers.value = []
    error.value = ''
    if (!isDesktopHost()) {
      state.value = 'failed'
      error.value = '只有桌面客户端可以搜索服务端，请直接填写地址。'
      return
    }
    state.value = 'searching'
    elapsedSeconds.value = 0
    const started = Date.now()
    clock = setInterval(() => (elapsedSeconds.value = Math.floor((Date.now() - started) / 1000)), 1000)
    try {
      let timer: ReturnType<typeof setTimeout> | undefined
      const timeout = new Promise<never>((_, reject) => {
        timer = setTimeout(() => reject(new Error(`搜索超时：${SEARCH_TIMEOUT_MS / 1000} 秒内没有结果`)), SEARCH_TIMEOUT_MS)
      })
      const answer = await Promise.race([invoke('discover_kovra_servers'), timeout]).finally(() => clearTimeout(timer))
      if (mine !== generation) return
      const addresses = foundAddresses(answer)
      state.value = 'reading'
      const described = await Promise.all(addresses.map(describe))
      if (mine !== generation) return
      servers.value = described
      state.value = 'done'
    } catch (caught) {
      if (mine !== generation) return
      state.value = 'failed'
      error.value = `搜索服务端失败：${caught instanceof Error ? caught.message : String(caught)}`
    } finally {
      if (mine === generation) stopClock()
    }
  }

  return { state, servers, error, elapsedSeconds, search }
}

export type ServerSearch = ReturnType<typeof useServerSearch>
