// Turns a task failure or queue load failure into the wording users see.

const SIZE_TEMPLATE_FAULT = '规格值尺码信息未填写正确'
const SIZE_TEMPLATE_HINT = '请新建名为"SML"的尺码数据模板'
const PUBLISH_PREFIX = /^(?:失败|发布商品|发布内容|发布|商品发布|内容发布)(?:失败)?\s*[：:]\s*/i

const KNOWN_FAULTS: Array<[RegExp, string]> = [
  [/KOVRA token missing or invalid/i, '服务端令牌缺失或无效，请检查连接设置。'],
  [/Unauthorized|status 401/i, '没有权限访问服务端，请检查连接令牌。'],
  [/Failed to fetch|NetworkError|^Load failed$|ECONNREFUSED|connection refused/i, '服务端连接不上，请确认服务已启动。'],
  [/crop_no_media|auto-crop reported failure|Crop completed but produced no content images/i, '裁剪未生成素材，请检查上传图片是否有效。'],
  [/timeout|timed out/i, '请求超时，请稍后重试。'],
  [/status 404/i, '请求的内容不存在，请刷新后重试。'],
  [/status 5\d\d/i, '服务端处理失败，请稍后重试。'],
]

/** Collapses white space and strips the worker's "发布失败：" style prefixes. */
function cleanTaskError(raw: string): string {
  const text = raw.replace(/\s+/g, ' ').trim()
  if (text.includes(SIZE_TEMPLATE_FAULT)) return SIZE_TEMPLATE_HINT
  let current = text
  for (;;) {
    const stripped = current.replace(PUBLISH_PREFIX, '')
    if (stripped === current) return current
    // A message that is nothing but a prefix keeps that prefix.
    if (!stripped) return current
    current = stripped
  }
}

export function taskErrorText(raw: string | null | undefined, fallback: string): string {
  const text = cleanTaskError(raw ?? '')
  if (!text) return fallback
  return KNOWN_FAULTS.find(([pattern]) => pattern.test(text))?.[1] ?? text
}
