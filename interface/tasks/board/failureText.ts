// The wording of a failed action in the board's error dialog.
import { errorMessageOf } from '@/core/request'

export const ACTION_FAILED = '操作失败，请稍后重试。'

/** The failure's message, else the failure itself when it is a text, trimmed. */
export function failureText(failure: unknown): string {
  return errorMessageOf(failure, ACTION_FAILED).trim()
}
