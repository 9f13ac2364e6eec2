// Turns raw server and network error texts into the wording users see in a toast.

const CJK_IDEOGRAPH = /[\u4e00-\u9fff]/
const LATIN_LETTER = /[a-z]/i

/** Patterns tried in order; the first match gives the text. */
const KNOWN_FAILURES: ReadonlyArray<readonly [RegExp, string]> = [
  [/Timeout \d+ms exceeded while waiting for event "close"/i, '工作台会话已结束，请重新打开。'],
  [/timeout|timed out/i, '操作超时，请稍后重试。'],
  [/Failed to fetch|NetworkError|^Load failed$|ECONNREFUSED|connection refused/i, '服务端连接不上，请确认服务已启动。'],
  [/Unauthorized|status 401/i, '没有权限访问服务端，请检查连接令牌。'],
  [/status 404/i, '请求的内容不存在，请刷新后重试。'],
  [/status 5\d\d/i, '服务端处理失败，请稍后重试。'],
]

export function friendlyToastText(text: string | null | undefined, fallback: string): string {
  const cleaned = String(text ?? '')
    .replace(/\s+/g, ' ')
    .trim()
  if (!cleaned) return fallback
  for (const [pattern, wording] of KNOWN_FAILURES) {
    if (pattern.test(cleaned)) return wording
  }
  if (CJK_IDEOGRAPH.test(cleaned)) return cleaned
  // A text in English alone is a raw server phrase, not something to show users.
  if (LATIN_LETTER.test(cleaned)) return fallback
  return cleaned
}
