import { describe, expect, it } from 'vitest'
import { friendlyToastText } from './friendlyToastText'

const FALLBACK = '操作失败，请稍后重试。'

describe('friendlyToastText', () => {
  it.each([
    // blank input: the fallback; white space runs collapse
    ['', FALLBACK],
    [null, FALLBACK],
    [' \n\t ', FALLBACK],
    ['  保存  成功\n了 ', '保存 成功 了'],
    // the workbench session wins over the generic time-out
    ['page.waitForEvent: Timeout 30000ms exceeded while waiting for event "close"', '工作台会话已结束，请重新打开。'],
    ['Request TIMED OUT', '操作超时，请稍后重试。'],
    ['socket timeout after 5s', '操作超时，请稍后重试。'],
    // network failures, matched ignoring case; "Load failed" only as the whole text
    ['TypeError: Failed to fetch', '服务端连接不上，请确认服务已启动。'],
    ['NetworkError when attempting to fetch resource.', '服务端连接不上，请确认服务已启动。'],
    ['load failed', '服务端连接不上，请确认服务已启动。'],
    ['connect ECONNREFUSED 127.0.0.1:38110', '服务端连接不上，请确认服务已启动。'],
    ['Upload load failed', FALLBACK],
    // statuses
    ['Unauthorized', '没有权限访问服务端，请检查连接令牌。'],
    ['Request failed with status 401', '没有权限访问服务端，请检查连接令牌。'],
    ['Request failed with status 404', '请求的内容不存在，请刷新后重试。'],
    ['Request failed with status 503', '服务端处理失败，请稍后重试。'],
    ['status 4xx', FALLBACK],
    // Chinese text stands; English alone is dropped; anything else stands
    ['账号 qn-01 已存在', '账号 qn-01 已存在'],
    ['Internal Server Error', FALLBACK],
    ['Bad Request', FALLBACK],
    ['42', '42'],
    ['¥ 12.50 / 3', '¥ 12.50 / 3'],
  ])('%j → %j', (text, expected) => {
    expect(friendlyToastText(text, FALLBACK)).toBe(expected)
  })
})
