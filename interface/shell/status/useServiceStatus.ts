// State of the service status centre: derived views and the operator's start/stop toggle. Stopping
// halts all publishing, so the toggle first asks once; starting needs no question.
import { computed, ref, watch } from 'vue'
import { useBackendStore } from '@/core/backend'
import { useTasksStore } from '@/stores/tasks/store'
import { announcedVersion, realtimeCard, relayCard, serverCard } from './connectionView'
import {
  deriveWorker,
  toggleBackgroundGrey,
  toggleIcon,
  toggleTitle,
  toggleTone,
  workerBadge,
  workerTone,
  type TogglePending,
  type WorkerFacts,
} from './workerView'

export function useServiceStatus() {
  const backend = useBackendStore()
  const tasks = useTasksStore()
  const open = ref(false)
  const pending = ref<TogglePending>(null)
  const hovered = ref(false)
  /** The operator pressed stop and the popover asks "停止机器人？". */
  const stopAsked = ref(false)

  const busy = computed(
    () => backend.currentTaskId !== null || tasks.tasks.some((task) => task.status === 'processing' || task.status === 'debugging'),
  )
  const facts = computed<WorkerFacts>(() => ({
    ready: backend.isReady,
    admin: backend.isAdmin,
    state: backend.workerState,
    workerPaused: backend.workerPaused,
    queueControlPending: backend.queueControlPending,
    pending: pending.value,
    busy: busy.value,
    hovered: hovered.value,
  }))
  const derived = computed(() => deriveWorker(facts.value))
  const version = computed(() => announcedVersion(backend.isReady, backend.serverInfo))

  const worker = computed(() => ({
    tone: workerTone(facts.value),
    badge: workerBadge(facts.value),
    icon: toggleIcon(facts.value),
    toggleTone: toggleTone(facts.value),
    toggleGrey: toggleBackgroundGrey(facts.value),
    title: toggleTitle(facts.value),
    busyForAssistiveTech: derived.value.starting || derived.value.pausing,
  }))
  const showWorkerCard = computed(() => backend.hasFailed || (backend.isReady && backend.workerState !== 'unknown'))
  const realtime = computed(() => realtimeCard(backend.isReady, backend.isRealtimeConnected))
  const server = computed(() => serverCard(backend.status))
  const relay = computed(() => relayCard(backend.isReady, backend.serverInfo))
  const buttonTitle = computed(() => {
    if (version.value) return `发现新版本 ${version.value}`
    if (backend.hasFailed) return '服务端离线'
    return '服务状态中心'
  })

  // A pending toggle stays until the worker state shows its effect.
  watch(
    () => [backend.workerState, backend.workerPaused] as const,
    ([state, paused]) => {
      if (pending.value === 'starting' && state === 'running' && !paused) pending.value = null
      if (pending.value === 'pausing' && paused) pending.value = null
    },
  )

  // The question goes with the popover, and once the robot is no longer running there is nothing to stop.
  watch(open, (isOpen) => {
    if (!isOpen) stopAsked.value = false
  })
  watch(
    () => derived.value.paused || backend.workerState === 'stopped',
    (stopped) => {
      if (stopped) stopAsked.value = false
    },
  )

  // Becoming ready without news of a newer version closes the popover.
  watch(
    () => backend.isReady,
    (ready) => {
      if (ready && !version.value) open.value = false
    },
  )

  function canControl(): boolean {
    return backend.isAdmin && !backend.queueControlPending && !pending.value
  }

  async function control(start: boolean): Promise<void> {
    pending.value = start ? 'starting' : 'pausing'
    try {
      await (start ? backend.resumeQueue() : backend.pauseQueue())
    } catch (error) {
      pending.value = null
      console.error('Queue control failed', error)
    }
  }

  /** Starts at once; stopping only asks. */
  async function toggleWorker(): Promise<void> {
    if (!canControl()) return
    if (derived.value.paused || backend.workerState === 'stopped') await control(true)
    else stopAsked.value = true
  }

  async function confirmStop(): Promise<void> {
    if (!stopAsked.value) return
    stopAsked.value = false
    if (canControl()) await control(false)
  }

  function cancelStop(): void {
    stopAsked.value = false
  }

  return {
    open,
    hovered,
    stopAsked,
    version,
    worker,
    showWorkerCard,
    realtime,
    server,
    relay,
    buttonTitle,
    toggleWorker,
    confirmStop,
    cancelStop,
  }
}

export type ServiceStatus = ReturnType<typeof useServiceStatus>
