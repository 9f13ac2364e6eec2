// The badge line of a task row, in display order; a badge without content is left out.
import type { TaskRecord } from '@/stores/tasks/taskRecord'
import { platformLabel } from '@/ui/widgets/platforms'
import { labelBesideAlias } from '@/stores/accounts/accountLabels'
import { textOf } from './fieldReaders'
import { accountTone, contentFormTone, shippingTimeLabel, taskOwnerName } from './rowText'
import { accountClass, contentFormClass } from './rowTones'
import { derivedContentForm, folderCount, hasVideo, pictureCount, videoCount } from './taskCounts'
import type { TaskRowRules } from './taskRowRules'

export type BadgeIcon = 'sprout' | 'item' | 'video' | 'picture' | 'folder' | 'bag' | 'truck' | 'barcode' | 'eye' | 'eye-off' | 'users'

export interface RowBadge {
  key: string
  text: string
  title?: string
  icon?: BadgeIcon
  /** Platform mark shown before the text. */
  platform?: string
  /** Icon-only square badge. */
  square?: boolean
  /** Text before the main text, set apart (the currency sign). */
  prefix?: string
  /** Lighter text after the main text, left out where the row is narrow (the account's label). */
  suffix?: string
  toneClass: string
}

const NEUTRAL = 'bg-kv-muted-soft text-kv-muted'

export interface BadgeOptions {
  showBrowserMode: boolean
  showTaskOwner: boolean
  /** The label of the task's account, or ''. */
  accountLabel?: string
}

export function taskRowBadges(task: TaskRecord, rules: TaskRowRules, options: BadgeOptions): RowBadge[] {
  const badges: RowBadge[] = []
  const content = task.type === 'publish-content'
  const account = textOf(task.account)
  const platform = textOf(task.platform)
  const label = account ? labelBesideAlias(account, options.accountLabel) : ''
  badges.push({
    key: 'account',
    text: account || '未指定',
    suffix: label || undefined,
    title: `账号：${account || '未指定'}${label ? `（${label}）` : ''}；平台：${platformLabel(platform)}`,
    platform: platform || undefined,
    toneClass: accountClass(accountTone(account)),
  })
  badges.push({
    key: 'kind',
    text: content ? '发布内容' : '发布商品',
    icon: content ? 'sprout' : 'item',
    toneClass: rules.getPublishContentBadgeClass(task),
  })
  rules.contentTypeBadges(task).forEach((form, index) => {
    badges.push({ key: `form-${index}`, text: form, toneClass: rules.getContentTypeClass(form) })
  })
  const derived = derivedContentForm(task)
  if (derived) {
    badges.push({
      key: 'derived-form',
      text: derived,
      title: `内容形式：${derived}`,
      icon: derived === '短视频' ? 'video' : 'picture',
      toneClass: contentFormClass(contentFormTone(derived)),
    })
  }
  const videos = videoCount(task)
  if (videos > 0) badges.push({ key: 'videos', text: String(videos), title: '视频数量', icon: 'video', toneClass: NEUTRAL })
  const pictures = pictureCount(task)
  if (pictures > 0) badges.push({ key: 'pictures', text: String(pictures), title: '图片数量', icon: 'picture', toneClass: NEUTRAL })
  const folders = folderCount(task)
  if (folders > 0) badges.push({ key: 'folders', text: String(folders), title: '文件夹数量', icon: 'folder', toneClass: NEUTRAL })
  if (!content && videos === 0 && hasVideo(task)) {
    badges.push({ key: 'has-video', text: '', title: '包含视频', icon: 'video', square: true, toneClass: NEUTRAL })
  }
  const itemIds = content ? rules.taskItemIds(task) : []
  if (itemIds.length > 0) {
    badges.push({ key: 'item-ids', text: String(itemIds.length), title: '商品 ID 数量', icon: 'bag', toneClass: NEUTRAL })
  }
  const price = rules.taskPriceLabel(task)
  if (price) badges.push({ key: 'price', prefix: '¥', text: price, title: `价格：${price}`, toneClass: NEUTRAL })
  const shipping = shippingTimeLabel(task)
  if (shipping) {
    badges.push({
      key: 'shipping',
      text: `${shipping.value}${shipping.unit}`,
      title: `发货时间：${shipping.value}${shipping.unit}`,
      icon: 'truck',
      toneClass: NEUTRAL,
    })
  }
  const codes = rules.displayMerchantCode(task)
  if (codes) badges.push({ key: 'merchant-code', text: codes, title: `货号: ${codes}`, icon: 'barcode', toneClass: NEUTRAL })
  if (options.showBrowserMode) {
    badges.push(
      task.headed
        ? { key: 'browser', text: '', title: '有头模式 (显示浏览器界面)', icon: 'eye', square: true, toneClass: NEUTRAL }
        : { key: 'browser', text: '', title: '无头模式 (后台静默运行)', icon: 'eye-off', square: true, toneClass: NEUTRAL },
    )
  }
  const owner = options.showTaskOwner ? taskOwnerName(task) : ''
  if (owner) badges.push({ key: 'owner', text: owner, title: `用户空间：${owner}`, icon: 'users', toneClass: NEUTRAL })
  return badges
}
