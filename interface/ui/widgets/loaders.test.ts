import { describe, expect, it } from 'vitest'
import { errorText, runLoaders } from './loaders'
import { platformLabel } from './platforms'

describe('errorText', () => {
  it.each([
    [new Error('  断开  '), '断开'],
    [new Error('   '), '请稍后重试。'],
    ['  超时 ', '超时'],
    [{ message: 'x' }, '请稍后重试。'],
    [null, '请稍后重试。'],
  ])('%o gives %s', (failure, text) => {
    expect(errorText(failure)).toBe(text)
  })
})

describe('runLoaders', () => {
  const wait = (ms: number, fail?: string) =>
    new Promise<void>((resolve, reject) => setTimeout(() => (fail ? reject(new Error(fail)) : resolve()), ms))

  it('reports the first failure in list order, after every loader has settled', async () => {
    const reports: Array<string | null> = []
    let lateDone = false
    const ok = await runLoaders(
      [
        { label: '功能开关', run: () => wait(30, '慢') },
        { label: '工作台数据', run: () => wait(1, '快') },
        { label: '其他', run: () => wait(40).then(() => (lateDone = true)) },
      ],
      (message) => reports.push(message),
    )
    expect(ok).toBe(false)
    expect(lateDone).toBe(true)
    expect(reports).toEqual(['功能开关加载失败：慢'])
  })

  it('reports nothing when all succeed, and names an unlabelled loader 工作台', async () => {
    const reports: Array<string | null> = []
    expect(await runLoaders([{ label: 'a', run: () => 1 }], (m) => reports.push(m))).toBe(true)
    expect(
      await runLoaders(
        [
          {
            run: () => {
              throw new Error('坏了')
            },
          },
        ],
        (m) => reports.push(m),
      ),
    ).toBe(false)
    expect(reports).toEqual([null, '工作台加载失败：坏了'])
  })
})

describe('platformLabel', () => {
  it.each([
    ['qn', '淘宝'],
    ['tb', 'tb'],
    ['', '-'],
  ])('%s is %s', (code, label) => expect(platformLabel(code)).toBe(label))
})
