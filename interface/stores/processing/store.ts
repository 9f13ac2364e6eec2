// The client's single access point to server-side material processing: offered choices,
// configuration, one followed job at a time, and signed links to its result files.
import { defineStore } from 'pinia'
import { computed, ref } from 'vue'
import { fetchPreviewSignatures, previewLink } from '@/core/files'
import { UnreadableAnswerError, apiRequest, errorMessageOf, isPlainRecord, jsonPut } from '@/core/request'
import {
  cleanProcessingConfig,
  defaultProcessingConfig,
  isJobRunning,
  normalizeProcessingConfig,
  processingOptionsOf,
  type ProcessingConfig,
  type ProcessingJob,
  type ProcessingJobRequest,
  type ProcessingOptions,
} from './processingRecords'

export const POLL_INTERVAL_MS = 1000
/** After a failed read the next waits twice as long, up to this. */
export const POLL_RETRY_MAX_MS = 15_000
/** A passing glitch is retried quietly; this many failures in a row are shown. */
export const POLL_FAILURES_SHOWN = 3
const POLL_FAILED = '刷新处理状态失败'
/** A signature this close to expiry is renewed before links are built from it. */
const RESIGN_MARGIN_SECONDS = 60

interface CachedSignature {
  sig: string
  exp: number
}

export const useProcessingStore = defineStore('processing', () => {
  const options = ref<ProcessingOptions | null>(null)
  /** Why the last options load failed, or null; `options` is then the last good answer, if any. */
  const optionsError = ref<string | null>(null)
  const config = ref<ProcessingConfig>(defaultProcessingConfig())
  const currentJob = ref<ProcessingJob | null>(null)
  const loading = ref(false)
  const error = ref<string | null>(null)
  const isBusy = computed(() => isJobRunning(currentJob.value))

  let pollTimer: ReturnType<typeof setTimeout> | null = null
  /** Bumped whenever polling is cancelled, so an answer already on its way is dropped. */
  let pollGeneration = 0
  let failedPolls = 0
  /** The error text this store put up for failed polls, cleared again once a read succeeds. */
  let pollError: string | null = null
  const signatures = new Map<string, CachedSignature>()

  async function loadOptions(): Promise<ProcessingOptions> {
    optionsError.value = null
    try {
      const answer = processingOptionsOf(await apiRequest<unknown>('/processing/options'))
      if (!answer) throw new UnreadableAnswerError('处理选项')
      options.value = answer
      return answer
    } catch (caught) {
      optionsError.value = errorMessageOf(caught, '处理选项加载失败')
      throw caught
    }
  }

  /** The answer's configuration laid over the defaults; an answer without one is refused, not read as defaults. */
  function takeConfig(answer: unknown): ProcessingConfig {
    if (!isPlainRecord(answer) || !isPlainRecord(answer.config)) throw new UnreadableAnswerError('素材处理设置')
    config.value = normalizeProcessingConfig(answer.config)
    return config.value
  }

  async function loadConfig(): Promise<ProcessingConfig> {
    return takeConfig(await apiRequest<unknown>('/config/processing'))
  }

  async function saveConfig(record: ProcessingConfig): Promise<ProcessingConfig> {
    return takeConfig(await apiRequest<unknown>('/config/processing', jsonPut(cleanProcessingConfig(record))))
  }

  function stopPolling(): void {
    if (pollTimer !== null) clearTimeout(pollTimer)
    pollTimer = null
    pollGeneration += 1
    failedPolls = 0
    pollError = null
  }

  function schedulePoll(id: ProcessingJob['id'], generation: number, delay: number): void {
    pollTimer = setTimeout(() => void poll(id, generation), delay)
  }

  /** Delay before the next read after `failedPolls` failures in a row: 1 s, 2 s, 4 s, ... capped. */
  function retryDelay(): number {
    return Math.min(POLL_INTERVAL_MS * 2 ** (failedPolls - 1), POLL_RETRY_MAX_MS)
  }

  async function poll(id: ProcessingJob['id'], generation: number): Promise<void> {
    pollTimer = null
    try {
      // The id goes into the path as the server gave it.
      const job = await apiRequest<ProcessingJob>(`/processing/jobs/${id}`)
      if (generation !== pollGeneration) return
      failedPolls = 0
      if (pollError !== null && error.value === pollError) error.value = null
      pollError = null
      currentJob.value = job
      if (isJobRunning(job)) schedulePoll(id, generation, POLL_INTERVAL_MS)
    } catch (caught) {
      if (generation !== pollGeneration) return
      // The job still runs on the server as far as anyone knows: keep asking, more slowly, so
      // the page never stays busy for a job nobody reads again.
      failedPolls += 1
      if (failedPolls >= POLL_FAILURES_SHOWN && pollError === null) {
        pollError = errorMessageOf(caught, POLL_FAILED)
        error.value = pollError
      }
      if (isJobRunning(currentJob.value)) schedulePoll(id, generation, retryDelay())
    }
  }

  /** Reads the shown running job now (after the realtime channel was away, updates may be lost). */
  async function refreshCurrentJob(): Promise<void> {
    const job = currentJob.value
    if (!job || !isJobRunning(job) || loading.value) return
    stopPolling()
    failedPolls = 0
    await poll(job.id, pollGeneration)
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

  /** `fresh` signs every path anew, for links that must stay valid for a long download. */
  async function signPreviewPaths(paths: readonly string[], { fresh = false }: { fresh?: boolean } = {}): Promise<void> {
    const now = Math.floor(Date.now() / 1000)
    const due = [...new Set(paths)].filter((path) => {
      if (fresh) return true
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
    optionsError,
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
    refreshCurrentJob,
    stopPolling,
    resetJob,
    applyRealtimeJob,
  }
})
