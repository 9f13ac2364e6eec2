// The code dialog of non-operators: a publishing login of their running task waits
// for a 6-digit text-message code. Operators never see it.
import { computed, ref, watch } from 'vue'
import { useBackendStore } from '@/core/backend'
import { errorMessageOf } from '@/core/request'
import { useToastStore } from '@/ui/toast'
import { useTasksStore } from '@/stores/tasks/store'
import type { TaskRecord } from '@/stores/tasks/taskRecord'

export function useCaptchaDialog() {
  const tasks = useTasksStore()
  const backend = useBackendStore()
  const toast = useToastStore()
  const task = ref<TaskRecord | null>(null)
  const code = ref('')
  const submitting = ref(false)
  const error = ref('')

  const waitingTask = computed(() =>
    backend.isAdmin
      ? null
      : (tasks.tasks.find((candidate) => candidate.status === 'processing' && candidate.captcha_required === true) ?? null),
  )
  const canSubmit = computed(() => /^\d{6}$/.test(code.value.trim()) && !submitting.value)

  watch(
    waitingTask,
    (next) => {
      if (!next) {
        task.value = null
        code.value = ''
        error.value = ''
        return
      }
      if (task.value?.id !== next.id) code.value = ''
      task.value = next
      error.value = next.captcha_error ?? ''
    },
    { immediate: true },
  )

  async function submit(): Promise<void> {
    const target = task.value
    if (!target || !canSubmit.value) return
    submitting.value = true
    error.value = ''
    try {
      await tasks.submitTaskCaptcha(target.id, code.value.trim())
      toast.show({ tone: 'default', text: '验证码已提交', detail: '正在继续自动登录并发布任务。', duration: 3000 })
      task.value = null
      code.value = ''
    } catch (failure) {
      error.value = errorMessageOf(failure, '验证码提交失败，请重试。')
    } finally {
      submitting.value = false
    }
  }

  return { task, code, submitting, error, canSubmit, submit }
}
