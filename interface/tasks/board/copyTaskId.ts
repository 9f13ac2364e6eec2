// Copies a task id to the clipboard; a refused write is only logged.
export async function copyTaskId(id: number): Promise<void> {
  try {
    await navigator.clipboard.writeText(String(id))
  } catch (failure) {
    console.error('Failed to copy ID:', failure)
  }
}
