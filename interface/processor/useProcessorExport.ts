// Saving the results of the shown job into a local folder through the host, with progress
// (files done of total, bytes of the current file) carried as host events, and cancellation.
import { ref, shallowRef, type Ref } from 'vue'
import { emitHostEvent, invoke, isDesktopHost, listenHostEvent, revealInFileManager } from '@/core/host'
import { errorMessageOf } from '@/core/request'
import { useToastStore } from '@/ui/toast'
import { exportFileName, exportTimestamp } from './exportFileName'
import { resolveExportFolder } from '@/stores/processing/exportFolder'
import type { ProcessingResult } from './processorForm'
import { useProcessingStore } from '@/stores/processing/store'

export const EXPORT_PROGRESS_EVENT = 'processing-export-progress'
export const EXPORT_CANCEL_EVENT = 'processing-export-cancel'
export const NO_EXPORT_FOLDER = '请先到设置 > 素材处理设置 > 默认输出目录选择导出文件夹。'
export const EXPORT_OUTSIDE_HOST = '请在 Windows 客户端内导出处理结果。'

export interface ProcessingExportFile {
  url: string
  fileName: string
  file_name: string
}

export interface ProcessingExportRequest {
  outputDir: string
  files: ProcessingExportFile[]
  /** Names this export in its progress events and in a cancel request. */
  exportId: string
}

export interface ExportProgress {
  filesDone: number
  filesTotal: number
  /** Bytes of the file being downloaded so far. */
  fileBytes: number
}

interface ProgressEvent extends ExportProgress {
  exportId: string
}

function isProgressEvent(payload: unknown, exportId: string): payload is ProgressEvent {
  const event = payload as Partial<ProgressEvent> | null
  return typeof event === 'object' && event !== null && event.exportId === exportId && Number.isInteger(event.filesDone)
}

function newExportId(): string {
  return `export-${Date.now().toString(36)}-${Math.random().toString(36).slice(2, 10)}`
}

/** The server refused a link: its signature ran out while earlier files were downloading. */
function linkExpired(error: unknown): boolean {
  return /HTTP 403$/.test(errorMessageOf(error, ''))
}

export function useProcessorExport(results: Ref<ProcessingResult[]>, resultKey: Ref<string>, fail: (message: string) => void) {
  const processing = useProcessingStore()
  const toast = useToastStore()
  const exporting = ref(false)
  const progress = shallowRef<ExportProgress | null>(null)
  /** The first file of the last export that saved anything, for "open folder". */
  const lastSaved = ref<string | null>(null)
  /** The export under way; each call to the host gets its own id. */
  let running: { exportId: string; cancelled: boolean } | null = null

  async function exportFiles(
    run: { exportId: string; cancelled: boolean },
    folder: string,
    files: ProcessingExportFile[],
    offset: number,
    total: number,
  ): Promise<string[]> {
    if (run.cancelled) throw new Error('导出已取消')
    const exportId = newExportId()
    run.exportId = exportId
    const stop = await listenHostEvent(EXPORT_PROGRESS_EVENT, (payload) => {
      if (!isProgressEvent(payload, exportId)) return
      progress.value = { filesDone: offset + payload.filesDone, filesTotal: total, fileBytes: payload.fileBytes }
    })
    try {
      const request: ProcessingExportRequest = { outputDir: folder, files, exportId }
      const saved = await invoke<unknown>('export_processing_results', { request })
      return Array.isArray(saved) ? saved.map(String) : []
    } finally {
      stop()
    }
  }

  async function exportResults(): Promise<void> {
    if (results.value.length === 0 || exporting.value) return
    const folder = await resolveExportFolder()
    if (!folder) return fail(NO_EXPORT_FOLDER)
    if (!isDesktopHost()) return fail(EXPORT_OUTSIDE_HOST)

    exporting.value = true
    progress.value = { filesDone: 0, filesTotal: results.value.length, fileBytes: 0 }
    const run = { exportId: '', cancelled: false }
    running = run
    const list = results.value.slice()
    const version = resultKey.value
    const stamp = exportTimestamp(new Date())
    const fileOf = (result: ProcessingResult): ProcessingExportFile => {
      const name = exportFileName(stamp, result.path, result.type)
      return { url: processing.previewUrl(result.path, version), fileName: name, file_name: name }
    }
    const saved: string[] = []
    try {
      // Signed now for the whole export: a cached signature may have only a minute left.
      await processing.signPreviewPaths(
        list.map((result) => result.path),
        { fresh: true },
      )
      try {
        saved.push(...(await exportFiles(run, folder, list.map(fileOf), 0, list.length)))
      } catch (error) {
        const done = progress.value?.filesDone ?? 0
        if (run.cancelled || !linkExpired(error) || done >= list.length) throw error
        // Signed once more for what is left; the files saved so far stay.
        const rest = list.slice(done)
        await processing.signPreviewPaths(
          rest.map((result) => result.path),
          { fresh: true },
        )
        saved.push(...(await exportFiles(run, folder, rest.map(fileOf), done, list.length)))
      }
      lastSaved.value = saved[0] ?? lastSaved.value
      toast.show({ tone: 'success', text: '导出完成', detail: `已导出 ${saved.length} 个文件到 ${folder}` })
    } catch (error) {
      if (run.cancelled) {
        const done = progress.value?.filesDone ?? 0
        toast.show({ tone: 'neutral', text: '导出已取消', detail: `已保存 ${done} 个文件到 ${folder}` })
      } else {
        fail(errorMessageOf(error, '导出处理结果失败'))
      }
    } finally {
      exporting.value = false
      progress.value = null
      running = null
    }
  }

  function cancelExport(): void {
    if (!running || running.cancelled) return
    running.cancelled = true
    if (running.exportId) void emitHostEvent(EXPORT_CANCEL_EVENT, { exportId: running.exportId })
  }

  async function openExportFolder(): Promise<void> {
    if (!lastSaved.value) return
    try {
      await revealInFileManager(lastSaved.value)
    } catch (error) {
      toast.show({ tone: 'danger', text: '无法打开文件夹', detail: errorMessageOf(error, '') })
    }
  }

  return { exporting, progress, lastSaved, exportResults, cancelExport, openExportFolder }
}
