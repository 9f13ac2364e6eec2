// What a row shows and offers: its badge line and its menu entries.
import { ref } from 'vue'
import { describe, expect, it } from 'vitest'
import type { TaskRecord } from '@/stores/tasks/taskRecord'
import { rowMenuEntries } from './rowMenuEntries'
import { taskRowBadges } from './taskRowBadges'
import { createTaskRowRules } from './taskRowRules'

const rules = createTaskRowRules(ref(Date.now()), new Set())
const operator = { showBrowserMode: true, showTaskOwner: true }

function badgeLine(task: Partial<TaskRecord>, options = operator): string[] {
  return taskRowBadges({ id: 1, ...task }, rules, options).map((badge) =>
    [badge.key, badge.prefix ?? '', badge.text, badge.title ?? ''].join('|'),
  )
}

describe('badge line', () => {
  it('shows every badge of a full content task in order', () => {
    expect(
      badgeLine({
        type: 'publish-content',
        platform: 'dy',
        account: 'dy-shop',
        published_content_types: ['种草'],
        content_image_groups: [['a.jpg'], ['b.jpg']],
        item_ids: ['1', '2'],
        price: '59,69',
        shipping_time: '48',
        merchant_code: 'A1',
        headed: true,
        user_id: 'u-a',
        user_display_name: '华东店铺组',
      }),
    ).toEqual([
      'account||dy-shop|账号：dy-shop；平台：抖店',
      'kind||发布内容|',
      'form-0||种草|',
      'derived-form||图文|内容形式：图文',
      'folders||2|文件夹数量',
      'item-ids||2|商品 ID 数量',
      'price|¥|59 - 69|价格：59 - 69',
      'shipping||48小时|发货时间：48小时',
      'merchant-code||A1#|货号: A1#',
      'browser|||有头模式 (显示浏览器界面)',
      'owner||华东店铺组|用户空间：华东店铺组',
    ])
  })

  it.each([
    [
      'a bare item task for a non-operator',
      {},
      { showBrowserMode: false, showTaskOwner: false },
      ['account||未指定|账号：未指定；平台：-', 'kind||发布商品|'],
    ],
    [
      'an operator sees headless mode',
      { account: 'qn-1', platform: 'qn' },
      operator,
      ['account||qn-1|账号：qn-1；平台：淘宝', 'kind||发布商品|', 'browser|||无头模式 (后台静默运行)'],
    ],
    [
      'the operator space never shows an owner',
      { user_id: 'admin', user_display_name: '运营' },
      { showBrowserMode: false, showTaskOwner: true },
      ['account||未指定|账号：未指定；平台：-', 'kind||发布商品|'],
    ],
    [
      'an item task with a video group of empty paths',
      { content_video_groups: [['']] },
      { showBrowserMode: false, showTaskOwner: false },
      ['account||未指定|账号：未指定；平台：-', 'kind||发布商品|', 'has-video|||包含视频'],
    ],
  ])('%s', (_case, task, options, expected) => {
    expect(badgeLine(task, options)).toEqual(expected)
  })
})

describe('row menu', () => {
  const entries = (status: string, logCollectionEnabled = true, cancelling = false) =>
    rowMenuEntries({ id: 1, status }, { logCollectionEnabled, cancelling }).map((entry) => `${entry.label}${entry.enabled ? '' : '(off)'}`)

  it.each([
    ['processing', true, false, ['编辑任务(off)', '重试(off)', '取消运行']],
    ['processing', true, true, ['编辑任务(off)', '重试(off)', '取消运行(off)']],
    ['debugging', true, false, ['编辑任务', '重试(off)', '强制关闭']],
    ['failed', true, false, ['编辑任务', '重试', '查看日志', '删除任务']],
    ['failed', false, false, ['编辑任务', '重试', '删除任务']],
    ['cancelled', true, false, ['编辑任务', '重新执行', '查看日志', '删除任务']],
    ['success', true, false, ['编辑任务', '重试', '删除任务']],
    ['pending', true, false, ['编辑任务', '重试(off)', '删除任务']],
  ])('%s (logs %s, cancelling %s): %j', (status, logs, cancelling, expected) => {
    expect(entries(status, logs, cancelling)).toEqual(expected)
  })
})
