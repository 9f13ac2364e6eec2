// The client's single access point to server-side material processing: offered choices,
// configuration, one followed job at a time, and signed links to its result files.
import { defineStore } from 'pinia'
import { computed, ref } from 'vue'
import { fetchPreviewSignatures, previewLink } from '@/core/files'
import { apiRequest, errorMessageOf, jsonPut } from '@/core/request'
import {
  cleanProcessingConfig,
  defaultProcessingConfig,
  isJobRunning,
  normalizeProcessingConfig,
  type ProcessingConfig,
  type ProcessingJob,
  type ProcessingJobRequest,
  type ProcessingOptions,
} from './processingRecords'

export const POLL_INTERVAL_MS = 1000
/** A signature this close to expiry is renewed before links are built from it. */
const RESIGN_MARGIN_SECONDS = 60

interface CachedSignature {
  sig: string
  exp: number
}

export const useProcessingStore = defineStore('processing', () => {
  const options = ref<ProcessingOptions | null>(null)
  const config = ref<ProcessingConfig>(defaultProcessingConfig())
  const currentJob = ref<ProcessingJob | null>(null)
  const loading = ref(false)
  const error = ref<string | null>(null)
  const isBusy = computed(() => isJobRunning(currentJob.value))

  let pollTimer: ReturnType<typeof setTimeout> | null = null
  /** Bumped whenever polling is cancelled, so an answer already on its way is dropped. */
  let pollGeneration = 0
  const signatures = new Map<string, CachedSignature>()

  async function loadOptions(): Promise<ProcessingOptions> {
    const answer = await apiRequest<ProcessingOptions>('/processing/options')
    options.value = answer
    return answer
  }

  async function loadConfig(): Promise<ProcessingConfig> {
    const answer = await apiRequest<{ config?: unknown }>('/config/processing')
    config.value = normalizeProcessingConfig(answer?.config)
    return config.value
  }

  async function saveConfig(record: ProcessingConfig): Promise<ProcessingConfig> {
    const answer = await apiRequest<{ config?: unknown }>('/config/processing', jsonPut(cleanProcessingConfig(record)))
    config.value = normalizeProcessingConfig(answer?.config)
    return config.value
  }

  function stopPolling(): void {
    if (pollTimer !== null) clearTimeout(pollTimer)
    pollTimer = null
    pollGeneration += 1
  }

  async function poll(id: ProcessingJob['id'], generation: number): Promise<void> {
    pollTimer = null
    try {
      // The id goes into the path as the server gave it.
      const job = await apiRequest<ProcessingJob>(`/processing/jobs/${id}`)
      if (generation !== pollGeneration) return
      currentJob.value = job
      if (isJobRunning(job)) pollTimer = setTimeout(() => void poll(id, generation), POLL_INTERVAL_MS)
    } catch (caught) {
      if (generation !== pollGeneration) return
      error.value = errorMessageOf(caught, '刷新处理状态失败')
    }
  }

  async function start(request: ProcessingJobRequest): Promise<ProcessingJob | null> {
    stopPolling()
    const generation = pollGeneration
    loading.value = true
    error.value = null
    try {
      let job: ProcessingJob
      try {
        job = await apiRequest<ProcessingJob>('/processing/jobs', {
          method: 'POST',
          headers: { 'Content-Type': 'application/json' },
          body: JSON.stringify(request),
        })
      } catch (caught) {
        error.value = errorMessageOf(caught, '创建处理任务失败')
        throw caught
      }
      // A later start (or a stop) while this one was being created wins the screen.
      if (generation !== pollGeneration) return job
      currentJob.value = job
      await poll(job.id, generation)
      return currentJob.value
    } finally {
      loading.value = false
    }
  }

  function resetJob(): void {
    stopPolling()
    currentJob.value = null
    error.value = null
  }

  /** Updates for another job than the one shown are ignored; polling keeps its own schedule. */
  function applyRealtimeJob(job: ProcessingJob): void {
    if (currentJob.value === null || currentJob.value.id === job.id) currentJob.value = job
  }

  function previewUrl(path: string, version = ''): string {
    const signature = signatures.get(path)
    return previewLink(path, signature, version || undefined)
  }

  async function signPreviewPaths(paths: readonly string[]): Promise<void> {
    const now = Math.floor(Date.now() / 1000)
    const due = [...new Set(paths)].filter((path) => {
      const cached = signatures.get(path)
      return !cached || !(cached.exp - now > RESIGN_MARGIN_SECONDS)
    })
    if (due.length === 0) return
    try {
      const answer = await fetchPreviewSignatures(due)
      for (const entry of answer?.urls ?? []) {
        signatures.set(entry.path, { sig: entry.sig, exp: Number(entry.exp) })
      }
    } catch {
      // Links then go out with the old signature or none; the preview shows its own failure.
    }
  }

  return {
    options,
    config,
    currentJob,
    loading,
    error,
    isBusy,
    loadOptions,
    loadConfig,
    saveConfig,
    start,
    previewUrl,
    signPreviewPaths,
    stopPolling,
    resetJob,
    applyRealtimeJob,
  }
})
