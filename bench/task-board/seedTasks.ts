// Five thousand believable tasks in every status, straight into the sim's queue (no events).
import type { SimState } from '../../sim/state'
import { taskQueueOf, taskTimestamp, type SimTask } from '../../sim/taskQueue'

const STATUSES: SimTask['status'][] = ['completed', 'success', 'failed', 'cancelled', 'pending', 'waiting', 'debugging', 'completed']
const ACCOUNTS = ['qn-flagship', 'dy-official', 'pdd-outlet', 'hd-qn-01', 'hn-pdd-01', 'hd-dy-01']
const PLATFORMS: Record<string, string> = { qn: 'qn', dy: 'dy', pd: 'pdd', hd: 'qn', hn: 'pdd' }

export function seedBoardTasks(state: SimState, count: number): number[] {
  const queue = taskQueueOf(state)
  const ids: number[] = []
  const start = Date.now() - count * 60_000
  for (let index = 0; index < count; index += 1) {
    const account = ACCOUNTS[index % ACCOUNTS.length]
    const status = STATUSES[index % STATUSES.length]
    const created = taskTimestamp(new Date(start + index * 60_000))
    const content = index % 3 === 0
    const task = queue.add(
      {
        type: content ? 'publish-content' : 'publish-item',
        title: content ? '' : `压测商品 ${index} 春夏新款宽松百搭`,
        status,
        platform: PLATFORMS[account.slice(0, 2)] ?? 'qn',
        account,
        user_id: index % 4 === 0 ? 'admin' : 'u-shop-a',
        user_display_name: index % 4 === 0 ? '管理员' : '华东店铺组',
        created_at: created,
        updated_at: created,
        started_at: status === 'pending' || status === 'waiting' ? undefined : created,
        completed_at: status === 'debugging' || status === 'pending' || status === 'waiting' ? undefined : created,
        error: status === 'failed' || status === 'debugging' ? '发布商品失败：商品主图上传超时' : undefined,
        price: '59 69 79',
        shipping_time: index % 2 ? '48' : '7',
        merchant_code: `KV${index}-1# KV${index}-2#`,
        headed: index % 7 === 0,
        input_paths: [
          `uploads/bench/${index}-a.jpg`,
          `uploads/bench/${index}-b.jpg`,
          ...(index % 5 === 0 ? [`uploads/bench/${index}.mp4`] : []),
        ],
        ...(content
          ? { content_type: '种草', item_ids: [String(1_000_000 + index)], content_image_groups: [[`uploads/bench/${index}-a.jpg`]] }
          : {}),
      },
      false,
    )
    ids.push(task.id)
  }
  return ids
}
