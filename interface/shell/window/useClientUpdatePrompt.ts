// The periodic update check, the version button's action and the update prompt that cannot be skipped.
import { computed, onBeforeUnmount, onMounted, ref, watch } from 'vue'
import { useBackendStore } from '@/core/backend'
import { installerSavedText } from '@/core/clientUpdate'
import { hostPlatform, isDesktopHost } from '@/core/host'
import { useToastStore } from '@/ui/toast'
import { errorText } from '@/ui/widgets/loaders'
import { announcedVersion } from '../status/connectionView'

export const UPDATE_CHECK_INTERVAL_MS = 300000
const INSTALLER_STARTED = '安装程序已启动，请按提示完成更新。'

export function useClientUpdatePrompt() {
  const backend = useBackendStore()
  const toast = useToastStore()
  const promptOpen = ref(false)

  const busy = computed(() => ['checking', 'downloading', 'installing'].includes(backend.clientUpdateStatus))
  const promptVersion = computed(() => backend.clientUpdate?.version || announcedVersion(backend.isReady, backend.serverInfo) || '')

  const versionTitle = computed(() => {
    switch (backend.clientUpdateStatus) {
      case 'checking':
        return '正在检查版本号'
      case 'downloading':
        return '正在下载更新'
      case 'installing':
        return '安装程序已启动'
      case 'saved':
        return '安装包已保存，请手动安装'
    }
    if (backend.clientUpdateAvailable) return `发现新版本 ${backend.clientUpdate?.version ?? ''}，点击更新`
    if (backend.clientUpdateStatus === 'latest') return '当前客户端已是最新版本'
    return '版本号，点击检查更新'
  })

  // Updating is a desktop matter: in a plain browser there is neither check nor prompt.
  const inHost = isDesktopHost()

  // On Windows the installer replaces the running client, so the prompt holds the panel until it
  // does. Elsewhere (Linux: the desktop's package installer takes the package while the panel keeps
  // running) the user may go on once the package was handed over or saved, or the update failed;
  // the prompt then stays away for that version until the next start.
  const installerReplacesClient = hostPlatform() === 'windows'
  const setAsideVersion = ref<string | null>(null)
  const canGoOn = computed(() => !installerReplacesClient && ['installing', 'saved', 'failed'].includes(backend.clientUpdateStatus))
  /** What the prompt says after the hand-over, where the panel keeps running; empty otherwise. */
  const handOverText = computed(() => {
    if (installerReplacesClient) return ''
    if (backend.clientUpdateStatus === 'installing') return '安装程序已打开，请按提示完成安装，然后重新启动 KOVRA。'
    if (backend.clientUpdateStatus === 'saved' && backend.clientUpdateSavedPath) return installerSavedText(backend.clientUpdateSavedPath)
    return ''
  })

  function openPrompt(version: string | undefined): void {
    if (version !== undefined && version === setAsideVersion.value) return
    promptOpen.value = true
  }

  function goOn(): void {
    if (!canGoOn.value) return
    setAsideVersion.value = backend.clientUpdate?.version ?? null
    promptOpen.value = false
  }

  async function periodicCheck(): Promise<void> {
    if (!inHost || !backend.isReady || busy.value) return
    try {
      const record = await backend.checkClientUpdate()
      if (record.available) openPrompt(record.version)
    } catch {
      // A failed periodic check is ignored; the next one tries again.
    }
  }

  function announceInstall(): void {
    const saved = backend.clientUpdateSavedPath
    if (saved) toast.show({ tone: 'warning', text: '安装包已保存', detail: installerSavedText(saved) })
    else toast.show({ tone: 'active', text: INSTALLER_STARTED })
  }

  async function onVersionClick(): Promise<void> {
    if (busy.value) return
    try {
      if (backend.clientUpdateAvailable) {
        await backend.installClientUpdate()
        announceInstall()
      } else {
        const record = await backend.checkClientUpdate()
        if (record.available) toast.show({ tone: 'success', text: `发现新版本 ${record.version}` })
        else toast.show({ tone: 'neutral', text: '当前客户端已是最新版本。' })
      }
    } catch (error) {
      toast.show({ tone: 'danger', text: '检查更新失败', detail: errorText(error) })
    }
  }

  async function installFromPrompt(): Promise<void> {
    if (busy.value) return
    try {
      await backend.installClientUpdate()
      announceInstall()
    } catch (error) {
      toast.show({ tone: 'danger', text: '更新失败', detail: errorText(error) })
    }
  }

  watch(
    () => backend.isReady,
    (ready) => {
      if (ready) void periodicCheck()
    },
  )
  watch(
    () => backend.clientUpdateAvailable && backend.isReady,
    (available) => {
      if (available && inHost) openPrompt(backend.clientUpdate?.version)
    },
  )

  let timer: ReturnType<typeof setInterval> | null = null
  onMounted(() => {
    timer = setInterval(() => void periodicCheck(), UPDATE_CHECK_INTERVAL_MS)
    if (backend.isReady) void periodicCheck()
  })
  onBeforeUnmount(() => {
    if (timer !== null) clearInterval(timer)
  })

  return { promptOpen, busy, promptVersion, versionTitle, canGoOn, handOverText, goOn, onVersionClick, installFromPrompt }
}

export type ClientUpdatePrompt = ReturnType<typeof useClientUpdatePrompt>
