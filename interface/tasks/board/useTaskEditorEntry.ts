// Where the board opens the task editor. The editor itself comes later; until then
// the entry points (double click, Enter, the menu's edit entry) open nothing.
import { ref } from 'vue'
import type { TaskRecord } from '../taskRecord'

export function useTaskEditorEntry() {
  const editedTask = ref<TaskRecord | null>(null)

  function openEditor(task: TaskRecord): void {
    void task
  }

  /** A deleted task must not stay open in the editor. */
  function closeEditorFor(id: number): void {
    if (editedTask.value?.id === id) editedTask.value = null
  }

  return { editedTask, openEditor, closeEditorFor }
}
