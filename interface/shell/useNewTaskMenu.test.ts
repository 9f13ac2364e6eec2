import { describe, expect, it } from 'vitest'
import { nextTick, ref } from 'vue'
import { useNewTaskMenu } from './useNewTaskMenu'

type Step = 'mouse-enter' | 'mouse-leave' | 'touch-enter' | 'touch-leave' | 'click' | 'escape'

async function run(steps: Step[]): Promise<boolean> {
  const open = ref(false)
  const menu = useNewTaskMenu(
    open,
    () => null,
    () => null,
  )
  for (const step of steps) {
    const [pointerType, action] = step.split('-')
    if (action === 'enter') menu.pointerEnter({ pointerType } as PointerEvent)
    else if (action === 'leave') menu.pointerLeave({ pointerType } as PointerEvent)
    else if (step === 'click') menu.click({ detail: 1 } as MouseEvent)
    else menu.keydown({ key: 'Escape', preventDefault() {} } as KeyboardEvent)
    // Lets the watcher see each change, as a browser would between events.
    await nextTick()
  }
  return open.value
}

describe('new-task menu', () => {
  it.each<[string, Step[], boolean]>([
    ['hovering opens it', ['mouse-enter'], true],
    ['leaving closes it', ['mouse-enter', 'mouse-leave'], false],
    ['a click right after hovering keeps it open', ['mouse-enter', 'click'], true],
    ['a second click closes it', ['mouse-enter', 'click', 'click'], false],
    ['a click opens a closed menu', ['click'], true],
    ['Escape closes it', ['mouse-enter', 'click', 'escape'], false],
    ['a new hover after closing starts afresh', ['mouse-enter', 'click', 'click', 'mouse-leave', 'mouse-enter', 'click'], true],
    ['a tap opens it although touch raises enter and leave around it', ['touch-enter', 'touch-leave', 'click'], true],
    ['a second tap closes it', ['touch-enter', 'touch-leave', 'click', 'touch-enter', 'touch-leave', 'click'], false],
  ])('%s', async (_name, steps, expected) => {
    expect(await run(steps)).toBe(expected)
  })
})
