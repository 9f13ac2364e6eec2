// The server panel's wording: connection errors in plain words and the update status.
import type { ClientUpdateStatus } from '@/core/clientUpdate'

const HAS_CHINESE = /[\u4e00-\u9fff]/

/** A failed connection in words an operator can act on; first match wins. */
export function connectionErrorText(message: string | null | undefined): string {
  const text = (message ?? '').trim()
  const lower = text.toLowerCase()
  if (!text) return '无法连接到服务器'
  if (['token missing or invalid', 'invalid token', 'unauthorized'].some((part) => lower.includes(part))) {
    return '访问令牌已失效或填写错误，请重新获取后再试'
  }
  if (lower.includes('token') || lower.includes('auth')) return '授权验证失败，请重新确认'
  if (['timeout', 'network', 'failed to fetch'].some((part) => lower.includes(part))) return '网络连接超时，请检查您的网线或无线网'
  if (HAS_CHINESE.test(text)) return text
  return '服务端地址或访问令牌填写有误，请检查后重试'
}

export function updateStatusText(status: ClientUpdateStatus, available: boolean): string {
  if (status === 'checking') return '正在检查'
  if (status === 'downloading') return '正在下载'
  if (status === 'installing') return '安装程序已启动'
  if (status === 'saved') return '安装包已保存'
  if (available) return '发现新版本'
  if (status === 'latest') return '暂无更新'
  if (status === 'failed') return '检查失败'
  return '未检查'
}
