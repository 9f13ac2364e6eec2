// Guards closing the window while tasks run: ask first, and terminate them on request.
import { computed, onBeforeUnmount, onMounted, ref } from 'vue'
import { hostWindow, isDesktopHost, listenHostEvent } from '@/core/host'
import { errorMessageOf } from '@/core/request'
import { useBackendStore } from '@/core/backend'
import { useTasksStore } from '@/stores/tasks/store'
import { STILL_RUNNING, isRunningTask, terminateRunning } from './closeGuard'

export function useCloseGuard() {
  const backend = useBackendStore()
  const tasks = useTasksStore()
  const confirmOpen = ref(false)
  const terminating = ref(false)
  const terminateError = ref('')
  // Plain flag: once set, the close request the shell raises itself passes.
  let closeConfirmed = false

  const runningTasks = computed(() => (backend.isReady ? tasks.tasks.filter(isRunningTask) : []))

  function openConfirmation(): void {
    terminateError.value = ''
    confirmOpen.value = true
  }

  /** The close button of the title bar or a start-up screen. */
  function requestClose(): void {
    if (closeConfirmed) return void hostWindow.close()
    if (runningTasks.value.length === 0) {
      closeConfirmed = true
      return void hostWindow.close()
    }
    openConfirmation()
  }

  /** A close request from the system (or the one the shell raised): refused while tasks run. */
  function onCloseRequested(): void {
    if (closeConfirmed || runningTasks.value.length === 0) {
      closeConfirmed = true
      void hostWindow.destroy()
      return
    }
    openConfirmation()
  }

  function dismiss(): void {
    if (!terminating.value) confirmOpen.value = false
  }

  async function terminateAndClose(): Promise<void> {
    if (terminating.value) return
    terminating.value = true
    terminateError.value = ''
    try {
      const done = await terminateRunning({
        running: () => runningTasks.value,
        cancel: (id) => tasks.cancelTask(id),
        refresh: () => tasks.refresh({ silent: true }),
      })
      if (!done) {
        terminateError.value = STILL_RUNNING
        return
      }
      closeConfirmed = true
      confirmOpen.value = false
      await hostWindow.destroy()
    } catch (error) {
      terminateError.value = errorMessageOf(error, '终止任务失败，请稍后重试。')
    } finally {
      terminating.value = false
    }
  }

  let stopListening: (() => void) | null = null
  let unmounted = false
  onMounted(async () => {
    if (!isDesktopHost()) return
    const stop = await listenHostEvent('close-requested', onCloseRequested)
    if (unmounted) stop()
    else stopListening = stop
  })
  onBeforeUnmount(() => {
    unmounted = true
    stopListening?.()
  })

  return { confirmOpen, terminating, terminateError, runningTasks, requestClose, dismiss, terminateAndClose }
}

export type CloseGuard = ReturnType<typeof useCloseGuard>
