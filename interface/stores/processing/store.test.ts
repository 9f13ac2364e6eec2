// The processing store against a real sim: configuration, one followed job, realtime
// updates and the signature cache.
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest'
import { createPinia, setActivePinia } from 'pinia'
import sharp from 'sharp'
import { adoptConnection } from '@/core/connection'
import { uploadFiles } from '@/core/files'
import { startTestSim, type RunningSim } from '@/testing/sim'
import { simControl } from '@/testing/simControl'
import { eventually } from '@/testing/eventually'
import { POLL_FAILURES_SHOWN, POLL_INTERVAL_MS, POLL_RETRY_MAX_MS, useProcessingStore } from './store'
import { processingJobsOf } from '../../../sim/processingJobs'
import { defaultProcessingConfig, type ProcessingJobRequest } from './processingRecords'

let sim: RunningSim
let picture: string

beforeAll(async () => {
  sim = await startTestSim()
  adoptConnection({ baseUrl: sim.url, token: sim.state.operatorToken, authMode: 'admin' })
  const bytes = await sharp({ create: { width: 320, height: 200, channels: 3, background: '#c0ffee' } })
    .jpeg()
    .toBuffer()
  const form = new FormData()
  form.append('files', new File([new Uint8Array(bytes)], 'sample.jpg', { type: 'image/jpeg' }))
  picture = (await uploadFiles(form)).files[0].path
})
afterAll(() => sim.close())

beforeEach(async () => {
  setActivePinia(createPinia())
  adoptConnection({ baseUrl: sim.url, token: sim.state.operatorToken, authMode: 'admin' })
  // Slow enough (0.5 s queued, 1 s processing at the test speed) that a first poll sees the job running.
  await simControl(sim, 'processing/pace', { queued_ms: 25000, processing_ms: 50000, finish_before_answer: false }, 'PUT')
})
afterEach(() => {
  useProcessingStore().stopPolling()
  vi.restoreAllMocks()
  vi.useRealTimers()
})

function jobRequest(fields: Partial<ProcessingJobRequest> = {}): ProcessingJobRequest {
  return {
    platform: 'qn',
    source_paths: [picture],
    crop_priority: 'top',
    watermark: '',
    flip: false,
    transparent_bg: false,
    slideshow: false,
    smart_sort: false,
    ...fields,
  }
}

/** Polls the store has scheduled since the spy was installed. */
function scheduledPolls(spy: { mock: { calls: unknown[][] } }): number {
  return spy.mock.calls.filter(([, delay]) => delay === POLL_INTERVAL_MS).length
}

describe('configuration', () => {
  it('saves the cleaned record and lays the answer over the defaults; 0 stays 0', async () => {
    const processing = useProcessingStore()
    const loaded = await processing.loadConfig()
    expect(loaded.target_width).toBe(1440)
    const saved = await processing.saveConfig({ ...loaded, output_dir: '  exports  ', min_scene_count: 0, target_width: 1080 })
    expect(saved).toMatchObject({ output_dir: 'exports', min_scene_count: 0, target_width: 1080 })
    expect(processing.config).toEqual(saved)
    // Read back by a fresh store: the server kept what was sent.
    setActivePinia(createPinia())
    expect(await useProcessingStore().loadConfig()).toEqual(saved)
    await useProcessingStore().saveConfig(defaultProcessingConfig())
  })

  it('loadOptions stores the offered choices', async () => {
    const processing = useProcessingStore()
    await processing.loadOptions()
    expect(processing.options?.crop_priorities?.map((entry) => entry.value)).toContain('top')
    expect(processing.options?.watermarks?.[0]).toEqual({ label: '无水印', value: '' })
  })
})

describe('start', () => {
  it('follows a running job every second until it ends, then schedules nothing more', async () => {
    const processing = useProcessingStore()
    const timers = vi.spyOn(globalThis, 'setTimeout')
    const started = processing.start(jobRequest({ flip: true, watermark: 'corner-badge' }))
    expect(processing.loading).toBe(true)
    const job = await started
    expect(processing.loading).toBe(false)
    expect(job?.status).toMatch(/queued|processing/)
    expect(processing.isBusy).toBe(true)
    expect(scheduledPolls(timers)).toBe(1)

    await eventually(() => processing.currentJob?.status === 'completed', 8000)
    expect(processing.isBusy).toBe(false)
    expect(processing.currentJob?.result?.images).toHaveLength(1)
    const polls = scheduledPolls(timers)
    await new Promise((resolve) => setTimeout(resolve, POLL_INTERVAL_MS + 200))
    expect(scheduledPolls(timers)).toBe(polls)
  })

  it('a job that is completed on its first poll schedules no timer', async () => {
    await simControl(sim, 'processing/pace', { finish_before_answer: true }, 'PUT')
    const processing = useProcessingStore()
    const timers = vi.spyOn(globalThis, 'setTimeout')
    const job = await processing.start(jobRequest())
    expect(job?.status).toBe('completed')
    expect(scheduledPolls(timers)).toBe(0)
  })

  it('a refused creation sets the error, passes it on and polls nothing', async () => {
    const processing = useProcessingStore()
    const timers = vi.spyOn(globalThis, 'setTimeout')
    await expect(processing.start(jobRequest({ source_paths: [] }))).rejects.toMatchObject({ status: 422 })
    expect(processing.error).toBeTruthy()
    expect(processing.loading).toBe(false)
    expect(processing.currentJob).toBeNull()
    expect(scheduledPolls(timers)).toBe(0)
  })

  it('a failed poll is retried after a longer wait without showing an error, and the job still ends', async () => {
    const processing = useProcessingStore()
    const job = await processing.start(jobRequest())
    await simControl(sim, 'fail-next', { status: 502, path: `/processing/jobs/${job!.id}` })
    await eventually(() => processing.currentJob?.status === 'completed', 8000)
    expect(processing.error).toBeNull()
    expect(processing.isBusy).toBe(false)
  })

  it('failures in a row show the error once, the reads go on more slowly, and a later read clears it', async () => {
    const processing = useProcessingStore()
    const timers = vi.spyOn(globalThis, 'setTimeout')
    const job = await processing.start(jobRequest())
    for (let n = 0; n < POLL_FAILURES_SHOWN; n += 1) {
      await simControl(sim, 'fail-next', { status: 500, path: `/processing/jobs/${job!.id}`, body: { detail: '读取处理状态失败' } })
    }
    await eventually(() => processing.error === '读取处理状态失败', 12000)
    expect(processing.currentJob?.id).toBe(job!.id)
    // Request time-outs arm timers too; the poll's back-off stays within its cap.
    const delays = timers.mock.calls
      .map(([, delay]) => delay)
      .filter((delay) => typeof delay === 'number' && delay > POLL_INTERVAL_MS && delay <= POLL_RETRY_MAX_MS)
    expect(delays.slice(0, 2)).toEqual([2 * POLL_INTERVAL_MS, 4 * POLL_INTERVAL_MS])
    await eventually(() => processing.currentJob?.status === 'completed', 12000)
    expect(processing.error).toBeNull()
  }, 30000)

  it('refreshCurrentJob reads the shown running job at once', async () => {
    const processing = useProcessingStore()
    const job = await processing.start(jobRequest())
    processing.stopPolling()
    await eventually(() => processingJobsOf(sim.state).get(String(job!.id))?.status === 'completed', 8000)
    expect(processing.isBusy).toBe(true)
    await processing.refreshCurrentJob()
    expect(processing.currentJob?.status).toBe('completed')
  })

  it('the latest start wins the screen, also over one still being created, and polling follows it', async () => {
    const processing = useProcessingStore()
    const first = await processing.start(jobRequest())
    const [second, third] = await Promise.all([
      processing.start(jobRequest({ crop_priority: 'bottom' })),
      processing.start(jobRequest({ crop_priority: 'center' })),
    ])
    expect(new Set([first!.id, second!.id, third!.id]).size).toBe(3)
    expect(processing.currentJob?.id).toBe(third!.id)
    await eventually(() => processing.currentJob?.status === 'completed', 8000)
    expect(processing.currentJob?.id).toBe(third!.id)
  })
})

describe('applyRealtimeJob', () => {
  it('installs a job while none is shown and ignores other jobs while one is', () => {
    const processing = useProcessingStore()
    processing.applyRealtimeJob({ id: 'pj-a', status: 'processing' })
    expect(processing.currentJob?.id).toBe('pj-a')
    processing.applyRealtimeJob({ id: 'pj-b', status: 'completed' })
    expect(processing.currentJob).toEqual({ id: 'pj-a', status: 'processing' })
    processing.applyRealtimeJob({ id: 'pj-a', status: 'completed' })
    expect(processing.currentJob?.status).toBe('completed')
    processing.resetJob()
    expect(processing.currentJob).toBeNull()
  })
})

describe('signature cache', () => {
  const signatureOf = (link: string) => new URL(link).searchParams.get('exp')

  it('re-signs a path whose signature expires in 60 seconds or less, not one with 61 left', async () => {
    const processing = useProcessingStore()
    expect(signatureOf(processing.previewUrl(picture))).toBeNull()
    await processing.signPreviewPaths([picture])
    const link = processing.previewUrl(picture, 'job:1')
    const exp = Number(signatureOf(link))
    expect(new URL(link).searchParams.get('v')).toBe('job:1')
    expect((await fetch(link)).status).toBe(200)

    vi.useFakeTimers({ toFake: ['Date'] })
    vi.setSystemTime((exp - 61) * 1000)
    await processing.signPreviewPaths([picture])
    expect(Number(signatureOf(processing.previewUrl(picture)))).toBe(exp)

    vi.setSystemTime((exp - 60) * 1000)
    await processing.signPreviewPaths([picture])
    expect(Number(signatureOf(processing.previewUrl(picture)))).toBeGreaterThan(exp)
  })

  it('fresh signing renews a signature that still has long to live', async () => {
    const processing = useProcessingStore()
    await processing.signPreviewPaths([picture])
    const exp = Number(signatureOf(processing.previewUrl(picture)))
    vi.useFakeTimers({ toFake: ['Date'] })
    vi.setSystemTime((exp - 300) * 1000)
    await processing.signPreviewPaths([picture], { fresh: true })
    expect(Number(signatureOf(processing.previewUrl(picture)))).toBeGreaterThan(exp)
  })

  it('ignores signing failures and keeps the old signature', async () => {
    const processing = useProcessingStore()
    await processing.signPreviewPaths([picture])
    const before = processing.previewUrl(picture)
    vi.useFakeTimers({ toFake: ['Date'] })
    vi.setSystemTime((Number(signatureOf(before)) - 30) * 1000)
    await simControl(sim, 'fail-next', { status: 500, path: '/files/preview-urls' })
    await expect(processing.signPreviewPaths([picture])).resolves.toBeUndefined()
    expect(processing.previewUrl(picture)).toBe(before)
  })
})
