// The task editor: the edited task (following its newest copy in the store), the form, its
// materials and SKU cards, saving, and sharing an account with the task's user space when the
// server asks for it.
import { computed, reactive, ref, shallowRef, watch } from 'vue'
import { useAccountsStore } from '@/stores/accounts/store'
import { useBackendStore } from '@/core/backend'
import { dialogMessagesOf } from '@/publish-form/errorMessages'
import { priceGapMessage } from '@/publish-form/skuRules'
import { taskKindOf } from '@/publish-form/taskForm'
import { useTasksStore } from '@/stores/tasks/store'
import type { TaskEditRecord, TaskRecord } from '@/stores/tasks/taskRecord'
import {
  accountAuthorizationOf,
  authorizationFailureText,
  sharedUserIdsWith,
  type AccountAuthorizationDetail,
} from './accountAuthorization'
import { buildEditRecord, editFormOf, pictureGroupSizesOf, type TaskEditForm } from './editRecord'
import { useEditorMaterials } from './useEditorMaterials'
import { useEditorSkus } from './useEditorSkus'

export const SAVE_FAILED = '保存任务失败，请稍后重试'

export interface AuthorizationRequest {
  taskId: number
  record: TaskEditRecord
  detail: AccountAuthorizationDetail
}

const ignore = () => undefined

/** A running task is shown but not changed; a debugging one may be edited. */
export function isEditableTask(task: Pick<TaskRecord, 'status'> | null): boolean {
  return task !== null && task.status !== 'processing'
}

export function useTaskEditor() {
  const tasks = useTasksStore()
  const backend = useBackendStore()
  const accounts = useAccountsStore()

  const task = shallowRef<TaskRecord | null>(null)
  const form = reactive<TaskEditForm>(editFormOf({ id: 0 }, false))
  const saving = ref(false)
  const saveErrors = ref<string[]>([])
  const authorization = shallowRef<AuthorizationRequest | null>(null)
  const authorizing = ref(false)
  const authorizationError = ref('')
  let reorderedByHand = false
  let pictureGroupSizes: number[] | null = null
  let accountsPlatform = ''

  const editable = computed(() => isEditableTask(task.value))
  const kind = computed(() => taskKindOf(task.value?.type))
  const materials = useEditorMaterials(
    form,
    () => editable.value,
    () => (reorderedByHand = true),
  )
  const skus = useEditorSkus(
    form,
    () => kind.value,
    () => editable.value,
  )

  const uploading = computed(() => materials.uploadingCount.value > 0 || skus.uploading.value.length > 0)
  const canSave = computed(() => editable.value && !saving.value && !uploading.value)

  // The store may hold every platform (another page loaded it): only the form's platform is offered.
  const platformAccountIds = computed(() => [...new Set(accounts.accountsOfPlatform(form.platform).map((account) => account.id))])
  /** The form's account stays choosable even when the list does not have it. */
  const accountChoices = computed(() => {
    const current = form.account.trim()
    const ids = platformAccountIds.value
    return current && !ids.includes(current) ? [current, ...ids] : ids
  })

  function loadAccounts(): Promise<unknown> {
    accountsPlatform = form.platform
    return accounts.loadAccounts(form.platform, true).catch(ignore)
  }

  function resetBeside(): void {
    materials.reset()
    skus.reset()
    saveErrors.value = []
    reorderedByHand = false
    pictureGroupSizes = null
    accountsPlatform = ''
  }

  function open(next: TaskRecord): void {
    if (!isEditableTask(next)) return
    resetBeside()
    task.value = next
    Object.assign(form, editFormOf(next, backend.isAdmin))
    pictureGroupSizes = pictureGroupSizesOf(next)
    void materials.loadPreviews()
    void skus.load()
    loadAccounts()
  }

  function close(): void {
    resetBeside()
    task.value = null
  }

  /** A deleted task must not stay open in the editor. */
  function closeFor(id: number): void {
    if (task.value?.id === id) close()
  }

  // An account belongs to one platform: after a change of platform the task's account stays only
  // when the new platform has an account of that alias; otherwise the first one listed takes its
  // place, which is also what the account field shows.
  watch(
    () => form.platform,
    async (platform) => {
      if (!task.value || platform === accountsPlatform) return
      const account = form.account.trim()
      await loadAccounts()
      if (form.platform !== platform || form.account.trim() !== account) return
      const ids = platformAccountIds.value
      if (!ids.includes(account)) form.account = ids[0] ?? ''
    },
  )

  // The store holds the newest copy of every task; the form keeps what was typed.
  watch(
    () => tasks.tasks,
    (list) => {
      const open = task.value
      if (!open) return
      const newer = list.find((entry) => entry.id === open.id)
      if (newer && newer !== open) task.value = newer
    },
  )

  function editRecord(): TaskEditRecord {
    return buildEditRecord(form, {
      kind: kind.value,
      isAdmin: backend.isAdmin,
      skuCount: skus.count.value,
      pictureGroupSizes,
      reorderedByHand,
    })
  }

  async function save(): Promise<void> {
    const edited = task.value
    if (!edited || !canSave.value) return
    // Prices are kept as one text: a blank before a priced card would move prices onto other SKUs.
    const gap = kind.value === 'publish-item' ? priceGapMessage(form.colors, form.price) : ''
    if (gap) {
      saveErrors.value = [gap]
      return
    }
    const record = editRecord()
    saving.value = true
    saveErrors.value = []
    try {
      task.value = await tasks.updateTask(edited.id, record)
      close()
    } catch (caught) {
      // Closed meanwhile: the answer belongs to nothing on screen.
      if (task.value?.id !== edited.id) return
      const detail = backend.isAdmin ? accountAuthorizationOf(caught) : null
      if (detail) {
        authorizationError.value = ''
        authorization.value = { taskId: edited.id, record, detail }
      } else {
        saveErrors.value = dialogMessagesOf(caught, SAVE_FAILED)
      }
    } finally {
      saving.value = false
    }
  }

  async function confirmAuthorization(): Promise<void> {
    const request = authorization.value
    if (!request || authorizing.value) return
    authorizing.value = true
    saving.value = true
    authorizationError.value = ''
    try {
      const { account } = request.detail
      await accounts.saveAccountAuthorizations(account.platform, account.id, sharedUserIdsWith(request.detail), account.user_id)
      const saved = await tasks.updateTask(request.taskId, request.record)
      if (task.value?.id === request.taskId) task.value = saved
      authorization.value = null
      close()
    } catch (caught) {
      authorizationError.value = authorizationFailureText(caught)
    } finally {
      authorizing.value = false
      saving.value = false
    }
  }

  function cancelAuthorization(): void {
    if (authorizing.value) return
    authorization.value = null
    authorizationError.value = ''
  }

  return {
    task,
    form,
    kind,
    editable,
    saving,
    saveErrors,
    canSave,
    platformAccountIds,
    accountChoices,
    materials,
    skus,
    authorization,
    authorizing,
    authorizationError,
    open,
    close,
    closeFor,
    save,
    confirmAuthorization,
    cancelAuthorization,
  }
}

export type TaskEditor = ReturnType<typeof useTaskEditor>
