// Submitting the flow: validate, upload what is local, then create the tasks one at a time from a
// snapshot of the form, so edits during a long fan-out do not mix into later tasks.
import { computed, ref, shallowRef, toRaw } from 'vue'
import { useTasksStore } from '@/stores/tasks/store'
import { dialogMessagesOf } from '@/publish-form/errorMessages'
import { fanOut, buildTaskBody, generatedMerchantCode, type SubmissionContext } from '@/publish-form/taskBody'
import type { LocalMaterialEntry } from '@/materials/materialEntries'
import type { NewTaskForm, TaskKind } from '@/publish-form/taskForm'
import { UploadCancelledError } from '@/materials/batchUpload'

export interface ErrorDialogState {
  open: boolean
  title: string
  messages: string[]
}

export interface SubmissionSteps {
  kind: TaskKind
  form: NewTaskForm
  validate(): string[]
  aiBlocked(): boolean
  /** Uploads; on failure throws after setting the status texts, answering which step to show. */
  upload(signal: AbortSignal): Promise<void>
  context(): Omit<SubmissionContext, 'kind'>
  materialGroups(): LocalMaterialEntry[][]
  finished(): Promise<void> | void
}

export function useTaskSubmission(steps: SubmissionSteps) {
  const tasks = useTasksStore()
  const dialog = ref<ErrorDialogState>({ open: false, title: '发布参数有误', messages: [] })
  const uploading = ref(false)
  const fanOutProgress = ref<{ done: number; total: number } | null>(null)
  const stopRequested = ref(false)
  const uploadControl = shallowRef<AbortController | null>(null)
  const busy = computed(() => tasks.submitting || uploading.value || fanOutProgress.value !== null)

  function showDialog(title: string, messages: string[]): void {
    dialog.value = { open: true, title, messages }
  }

  function cancelUpload(): void {
    uploadControl.value?.abort()
  }

  function stopFanOut(): void {
    if (fanOutProgress.value) stopRequested.value = true
  }

  async function submit(): Promise<void> {
    if (busy.value) return
    const messages = steps.validate()
    if (messages.length > 0) return showDialog('发布参数有误', messages)
    if (steps.aiBlocked()) return showDialog('无法提交发布任务', ['AI 生图功能已关闭。'])

    const control = new AbortController()
    uploadControl.value = control
    uploading.value = true
    try {
      await steps.upload(control.signal)
    } catch (error) {
      if (error instanceof UploadCancelledError || control.signal.aborted) {
        showDialog('文件上传失败', ['上传已取消，未创建任何任务。已上传的文件不会重复上传。'])
      } else {
        showDialog('文件上传失败', dialogMessagesOf(error, '文件上传失败，请重新选择后再试。'))
      }
      return
    } finally {
      uploading.value = false
      uploadControl.value = null
    }

    // Everything below reads this snapshot, not the live form.
    const form = JSON.parse(JSON.stringify(toRaw(steps.form))) as NewTaskForm
    const context: SubmissionContext = { kind: steps.kind, ...steps.context() }
    const parts = fanOut(form, steps.kind, steps.materialGroups())
    fanOutProgress.value = { done: 0, total: parts.length }
    stopRequested.value = false
    try {
      for (const part of parts) {
        if (stopRequested.value) {
          const done = fanOutProgress.value.done
          showDialog('已停止创建任务', [`已创建 ${done} / ${parts.length} 个任务，其余未创建。再次提交会重新创建全部任务。`])
          return
        }
        const body = buildTaskBody(form, context, part, generatedMerchantCode(new Date()))
        try {
          await tasks.createTask(body)
        } catch (error) {
          const done = fanOutProgress.value.done
          const lines = dialogMessagesOf(error, '创建发布任务失败，请稍后重试。')
          if (done > 0) lines.push(`已创建 ${done} / ${parts.length} 个任务；再次提交会重新创建全部任务。`)
          showDialog('创建发布任务失败', lines)
          return
        }
        fanOutProgress.value = { done: fanOutProgress.value.done + 1, total: parts.length }
      }
    } finally {
      fanOutProgress.value = null
      stopRequested.value = false
    }
    await steps.finished()
  }

  return { dialog, busy, uploading, fanOutProgress, stopRequested, submit, cancelUpload, stopFanOut, showDialog }
}
