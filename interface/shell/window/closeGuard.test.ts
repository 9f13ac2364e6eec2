import { describe, expect, it } from 'vitest'
import { terminateRunning } from './closeGuard'

/** A queue of tasks that records cancels; `stubborn` ids keep running whatever is done. */
function queue(ids: number[], stubborn: number[] = []) {
  const running = new Set(ids)
  const cancels: number[] = []
  return {
    cancels,
    steps: {
      running: () => [...running].map((id) => ({ id })),
      cancel: async (id: number) => {
        cancels.push(id)
        if (!stubborn.includes(id)) running.delete(id)
      },
      refresh: async () => {
        throw new Error('refresh failures are ignored')
      },
    },
  }
}

describe('terminate before closing', () => {
  it('cancels every running task and reports success', async () => {
    const q = queue([1, 2])
    expect(await terminateRunning(q.steps)).toBe(true)
    expect(q.cancels).toEqual([1, 2])
  })

  it('gives up after three rounds when a task keeps running', async () => {
    const q = queue([1, 2], [2])
    expect(await terminateRunning(q.steps)).toBe(false)
    expect(q.cancels).toEqual([1, 2, 2, 2])
  })

  it('stops at the first failed cancel', async () => {
    const q = queue([1, 2])
    q.steps.cancel = async (id: number) => {
      q.cancels.push(id)
      throw new Error('取消失败')
    }
    await expect(terminateRunning(q.steps)).rejects.toThrow('取消失败')
    expect(q.cancels).toEqual([1])
  })
})
