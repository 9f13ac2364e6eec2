// Demo tasks in every status, for the operator and both seeded user spaces, on accounts
// of all three platforms. Times are relative to the start so that today's figures exist.
import type { SimState } from '../state'
import { taskQueueOf, taskTimestamp, type SimTask } from '../taskQueue'

/** The seller accounts the demo tasks publish through: platform, alias and owning user space. */
export const DEMO_TASK_ACCOUNTS = [
  { platform: 'qn', id: 'qn-flagship', user_id: 'admin', label: '旗舰店 (千牛)', username: 'kovra_flagship' },
  { platform: 'dy', id: 'dy-official', user_id: 'admin', label: '官方抖店', username: 'kovra_dy_official' },
  { platform: 'pdd', id: 'pdd-outlet', user_id: 'admin', label: '品牌折扣店 (拼多多)', username: 'kovra_pdd_outlet' },
  { platform: 'qn', id: 'hd-qn-01', user_id: 'u-shop-a', label: '华东女装 (淘宝)', username: 'hd_nvzhuang' },
  { platform: 'dy', id: 'hd-dy-01', user_id: 'u-shop-a', label: '华东女装抖店', username: 'hd_dy_shop' },
  { platform: 'pdd', id: 'hn-pdd-01', user_id: 'u-shop-b', label: '华南童装 (拼多多)', username: 'hn_tongzhuang' },
  { platform: 'qn', id: 'hn-qn-02', user_id: 'u-shop-b', label: '华南家居 (千牛)', username: 'hn_jiaju' },
] as const

type AccountId = (typeof DEMO_TASK_ACCOUNTS)[number]['id']

const MINUTE = 60_000

const DAY_MINUTES = 24 * 60
/** The oldest of today's demo tasks was created this many minutes before the start. */
const TODAY_SPAN_MINUTES = 200

/**
 * A time `minutesAgo` before the start. Today's tasks stay today: shortly after midnight their
 * times are drawn closer together (in order) instead of falling on yesterday, which would empty
 * the workbench's figures.
 */
function at(minutesAgo: number, now = new Date()): string {
  const midnight = new Date(now)
  midnight.setHours(0, 0, 0, 0)
  const sinceMidnight = (now.getTime() - midnight.getTime()) / MINUTE
  const scale = minutesAgo < DAY_MINUTES ? Math.min(1, sinceMidnight / TODAY_SPAN_MINUTES) : 1
  return taskTimestamp(new Date(now.getTime() - minutesAgo * scale * MINUTE))
}

interface DemoTask {
  account: AccountId
  type: SimTask['type']
  status: SimTask['status']
  title: string
  /** Minutes before start: created, started, finished (the last two when they apply). */
  times: [number, number?, number?]
  extra?: Record<string, unknown>
}

const item = (title: string, price: string, colors: string[], extra: Record<string, unknown> = {}) => ({
  title,
  extra: {
    price,
    shipping_time: '48',
    colors,
    merchant_code: colors.map((_, index) => `KV2612-${index + 1}#`).join(' '),
    size: ['S', 'M', 'L', 'XL'],
    sku_images: colors.map(() => ''),
    input_paths: ['uploads/demo/main-01.jpg', 'uploads/demo/main-02.jpg', 'uploads/demo/detail-01.jpg'],
    headed: false,
    ...extra,
  },
})

const DEMO_TASKS: DemoTask[] = [
  {
    account: 'qn-flagship',
    type: 'publish-item',
    status: 'completed',
    times: [1560, 1555, 1548],
    ...item('春季新款针织开衫女宽松百搭外套', '129 139', ['米白', '雾蓝']),
  },
  {
    account: 'dy-official',
    type: 'publish-content',
    status: 'success',
    times: [1500, 1497, 1490],
    title: '通勤穿搭一周不重样',
    extra: {
      content_type: '种草',
      item_ids: ['73920145862'],
      published_content_types: ['种草', '图文'],
      content_image_groups: [['uploads/demo/look-01.jpg', 'uploads/demo/look-02.jpg']],
    },
  },
  {
    account: 'hd-qn-01',
    type: 'publish-item',
    status: 'completed',
    times: [190, 186, 178],
    ...item('高腰阔腿牛仔裤女垂感显瘦', '89.9 99.9', ['浅蓝', '深蓝', '黑色']),
  },
  {
    account: 'hn-pdd-01',
    type: 'publish-item',
    status: 'failed',
    times: [160, 158, 151],
    ...item('儿童纯棉卫衣秋冬加绒', '59 69', ['粉色', '灰色']),
  },
  {
    account: 'pdd-outlet',
    type: 'publish-item',
    status: 'cancelled',
    times: [140, 139, 137],
    ...item('家用多功能收纳箱大号', '35.8', ['透明']),
  },
  {
    account: 'hd-dy-01',
    type: 'publish-content',
    status: 'completed',
    times: [120, 117, 110],
    title: '',
    extra: {
      content_type: '搜推',
      item_ids: ['3562018847', '3562018852'],
      published_content_types: ['搜推', '短视频'],
      videos: ['uploads/demo/try-on.mp4'],
    },
  },
  {
    account: 'qn-flagship',
    type: 'publish-item',
    status: 'debugging',
    times: [95, 92, 84],
    ...item('真丝印花连衣裙法式复古', '399', ['碎花'], { headed: true }),
  },
  {
    account: 'hn-qn-02',
    type: 'publish-item',
    status: 'success',
    times: [70, 66, 59],
    ...item('北欧风陶瓷花瓶客厅摆件', '46 52 58', ['白色', '雾绿', '奶咖']),
  },
  {
    account: 'dy-official',
    type: 'publish-item',
    status: 'completed',
    times: [45, 41, 33],
    ...item('男士冰丝速干T恤短袖', '49.9', ['黑色', '白色', '藏青'], { shipping_time: '24' }),
  },
  {
    account: 'hd-qn-01',
    type: 'publish-item',
    status: 'processing',
    times: [12, 1],
    ...item('法式方领泡泡袖上衣', '79', ['白色', '杏色'], { status_phase: 'downloading' }),
  },
  { account: 'qn-flagship', type: 'publish-item', status: 'waiting', times: [8], ...item('羊毛混纺大衣中长款', '699', ['驼色']) },
  {
    account: 'hn-pdd-01',
    type: 'publish-content',
    status: 'pending',
    times: [6],
    title: '',
    extra: { content_type: '种草', item_ids: ['48215509931'], url: 'https://v.example.com/demo-look' },
  },
  {
    account: 'dy-official',
    type: 'publish-item',
    status: 'pending',
    times: [4],
    ...item('运动休闲套装女春秋', '168 178', ['灰色', '黑色'], { shipping_time: '7' }),
  },
  { account: 'hd-dy-01', type: 'publish-item', status: 'pending', times: [2], ...item('小香风短外套', '219', ['黑白格']) },
]

const DEMO_FAILURES: Record<string, { error: string; raw: string }> = {
  failed: { error: '发布商品失败：规格值尺码信息未填写正确', raw: 'sku size values rejected by the shop back office' },
  debugging: { error: '商品详情页保存超时，浏览器已保留', raw: 'Timeout 30000ms exceeded while saving detail page' },
}

export function seedDemoTasks(state: SimState): void {
  const queue = taskQueueOf(state)
  for (const demo of DEMO_TASKS) {
    const account = DEMO_TASK_ACCOUNTS.find((entry) => entry.id === demo.account)!
    const owner = state.users.get(account.user_id)
    const [created, started, finished] = demo.times
    const failure = DEMO_FAILURES[demo.status]
    const task = queue.add(
      {
        type: demo.type,
        title: demo.title,
        status: demo.status,
        platform: account.platform,
        account: account.id,
        user_id: account.user_id,
        user_display_name: owner?.name ?? account.user_id,
        url: '',
        headed: false,
        ...demo.extra,
        created_at: at(created),
        updated_at: at(finished ?? started ?? created),
        ...(started !== undefined ? { started_at: at(started) } : {}),
        ...(finished !== undefined ? { completed_at: at(finished) } : {}),
        ...(failure ? { error: failure.error } : {}),
      },
      false,
    )
    if (failure) {
      queue.log(task.id, 'info', 'preparing', '进入阶段：preparing', { function: 'run_preparing', line: '100', action: 'preparing' })
      queue.log(task.id, 'error', 'publishing', failure.error, {
        result: 'failed',
        原始信息: failure.raw,
        错误类型: demo.status === 'debugging' ? 'TimeoutError' : 'PublishValidationError',
        堆栈: `Traceback (most recent call last):\n  File "worker/publish.py", line 212, in publish\nPublishError: ${failure.raw}`,
      })
    }
  }
}
