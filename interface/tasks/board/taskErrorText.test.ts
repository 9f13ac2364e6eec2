import { describe, expect, it } from 'vitest'
import { taskErrorText } from './taskErrorText'

const FALLBACK = '任务失败，请检查日志或稍后重试。'

describe('task error rule', () => {
  it.each([
    ['nothing', undefined, FALLBACK],
    ['blanks only', ' \n\t ', FALLBACK],
    ['line breaks and runs of blanks collapse', '商品  标题\n过长', '商品 标题 过长'],
    ['the size template fault becomes a hint', '发布失败：规格值尺码信息未填写正确，请检查', '请新建名为"SML"的尺码数据模板'],
    ['stacked prefixes are removed', '发布商品失败： 内容发布: 店铺已关闭', '店铺已关闭'],
    ['an ASCII-colon prefix, any case', '失败 : 图片过大', '图片过大'],
    ['a message that is only a prefix keeps it', '发布失败：', '发布失败：'],
    ['a second prefix that empties keeps the first removal', '发布失败：失败：', '失败：'],
    ['a prefix in the middle stays', '账号 发布失败：封禁', '账号 发布失败：封禁'],
    ['token fault', 'KOVRA token missing or invalid', '服务端令牌缺失或无效，请检查连接设置。'],
    ['unauthorised', 'request failed with status 401', '没有权限访问服务端，请检查连接令牌。'],
    ['connection refused', 'connect ECONNREFUSED 127.0.0.1:38110', '服务端连接不上，请确认服务已启动。'],
    ['"Load failed" only when alone', 'Load failed', '服务端连接不上，请确认服务已启动。'],
    ['"Load failed" inside a sentence stays', 'Image Load failed twice', 'Image Load failed twice'],
    ['cropping produced nothing', '发布内容失败：crop_no_media', '裁剪未生成素材，请检查上传图片是否有效。'],
    ['time-out', 'Navigation Timed Out after 30s', '请求超时，请稍后重试。'],
    ['missing item', 'status 404', '请求的内容不存在，请刷新后重试。'],
    ['server fault', 'upstream status 502', '服务端处理失败，请稍后重试。'],
    ['anything else unchanged', '店铺保证金不足', '店铺保证金不足'],
  ])('%s', (_case, raw, expected) => {
    expect(taskErrorText(raw, FALLBACK)).toBe(expected)
  })
})
