export interface FrameStats {
  frames: number
  seconds: number
  medianFps: number
  worstSecondFps: number
  longestFrameMs: number
  framesOver50: number
}

// Runs in the page: calls `eachFrame` on every animation frame for `duration` ms and records each
// frame's length. Kept as text, like the scripts below, so it reaches the page unchanged.
const RECORD_FRAMES = `async function (duration, eachFrame) {
  const frames = []
  const perSecond = new Map()
  await new Promise(function (resolve) {
    let start = 0
    let last = 0
    function step(time) {
      if (!start) {
        start = last = time
      } else {
        frames.push(time - last)
        const second = Math.floor((time - start) / 1000)
        perSecond.set(second, (perSecond.get(second) || 0) + 1)
      }
      eachFrame()
      last = time
      if (time - start < duration) requestAnimationFrame(step)
      else resolve()
    }
    requestAnimationFrame(step)
  })
  const whole = Math.floor(duration / 1000)
  const seconds = [...perSecond.entries()].filter(([second]) => second < whole).map(([, count]) => count)
  const sorted = [...seconds].sort((a, b) => a - b)
  return {
    frames: frames.length,
    seconds: seconds.length,
    medianFps: sorted[Math.floor(sorted.length / 2)] || 0,
    worstSecondFps: sorted[0] || 0,
    longestFrameMs: Math.max(...frames),
    framesOver50: frames.filter((length) => length > 50).length,
  }
}`

// Runs in the page: scrolls the task list up and down by 40 px a frame (2.4 px/ms at 60 fps) for
// `duration` ms and records each animation frame's length. A fixed step per frame keeps each
// frame's work the same however slow the machine is, so CPU time per frame can be compared
// between runs at different loads.
export const MEASURE_IN_PAGE = `async function (duration) {
  const scroller = document.querySelector('[data-task-scroller]')
  if (!scroller) throw new Error('no task list on the page')
  const pxPerFrame = 40
  let direction = 1
  return (${RECORD_FRAMES})(duration, function () {
    const max = scroller.scrollHeight - scroller.clientHeight
    let next = scroller.scrollTop + direction * pxPerFrame
    if (next >= max || next <= 0) {
      direction = -direction
      next = Math.max(0, Math.min(max, next))
    }
    scroller.scrollTop = next
  })
}`

// Runs in the page: a scroller of 300 plain rows (no framework, no effects), placed by `placement`
// and marked as the list the scrolling phases move. Styles are set from script: the host's policy
// refuses inline style attributes.
const PLAIN_ROWS = `function (id, placement) {
  const scroller = document.createElement('div')
  scroller.id = id
  scroller.setAttribute('data-task-scroller', '')
  Object.assign(scroller.style, placement, { overflow: 'auto' })
  for (let index = 0; index < 300; index += 1) {
    const row = document.createElement('div')
    Object.assign(row.style, { height: '84px', margin: '8px', borderRadius: '16px', background: '#1c2230', color: '#ddd' })
    row.textContent = 'row ' + index
    scroller.appendChild(row)
  }
  return scroller
}`

// Runs in the page: puts 300 plain rows (no framework, no effects) over the panel in the same
// document, or takes them away again. The panel is made invisible, not removed from layout, so
// its list keeps its measured rows.
export const PLAIN_ROWS_IN_PAGE = `function (show) {
  const app = document.getElementById('app')
  const old = document.getElementById('kv-bench-plain-rows')
  if (old) old.remove()
  app.style.visibility = show ? 'hidden' : ''
  if (!show) return
  const scroller = (${PLAIN_ROWS})('kv-bench-plain-rows', { position: 'fixed', top: '0', left: '0', right: '0', height: '700px' })
  document.body.appendChild(scroller)
}`

// Runs in the page: the same 300 plain rows in the board's own place, with the panel around them
// visible, or takes them away again. Without layers (software painting) the engine repaints a
// scroller's whole box on every scroll step, and with it what shows through the gaps between
// rows: the panel behind. These rows pay that as the board does; the rows over a hidden panel
// above do not. The board's list stays in the layout, invisible, and gives up its marker to them.
export const PLAIN_ROWS_IN_PLACE_IN_PAGE = `function (show) {
  const old = document.getElementById('kv-bench-plain-rows-in-place')
  if (old) old.remove()
  const board = document.querySelector('[data-bench-board-scroller]') || document.querySelector('[data-task-scroller]')
  if (!show) {
    board.style.visibility = ''
    board.removeAttribute('data-bench-board-scroller')
    board.setAttribute('data-task-scroller', '')
    return
  }
  board.style.visibility = 'hidden'
  board.removeAttribute('data-task-scroller')
  board.setAttribute('data-bench-board-scroller', '')
  const scroller = (${PLAIN_ROWS})('kv-bench-plain-rows-in-place', { position: 'absolute', inset: '0' })
  board.parentElement.appendChild(scroller)
}`

// Runs in the page: puts a plain text field (no listener) over the panel, or takes it away: typing
// into it is what the engine itself spends on a field's changes, the floor of the search phase.
export const PLAIN_FIELD_IN_PAGE = `function (show) {
  const old = document.getElementById('kv-bench-plain-field')
  if (old) old.remove()
  if (!show) return
  const field = document.createElement('input')
  field.id = 'kv-bench-plain-field'
  Object.assign(field.style, { position: 'fixed', top: '8px', left: '8px', width: '240px', height: '36px', zIndex: '100' })
  document.body.appendChild(field)
}`

// Runs in the page: makes it believe its window is hidden (or shown) and tells it so, which
// pauses (or resumes) the board's 3 s reload.
export const SET_HIDDEN_IN_PAGE = `function (hidden) {
  Object.defineProperty(document, 'hidden', { configurable: true, get: function () { return hidden } })
  document.dispatchEvent(new Event('visibilitychange'))
}`

// Runs in the page: types searches into the board's search field at `perSecond` keystrokes a
// second (each one an input event, as a keyboard makes), clearing the field between queries, for
// `duration` ms, and records each animation frame's length as the list narrows and widens again.
export const TYPE_SEARCH_IN_PAGE = `async function (duration, perSecond, queries, selector) {
  const field = document.querySelector(selector || '[data-task-search]')
  if (!field) throw new Error('no search field on the page')
  // As a user does: the field gets the focus (Ctrl+F), then the keys come.
  field.focus()
  await new Promise(function (resolve) { setTimeout(resolve, 500) })
  const keystrokes = []
  for (const query of queries) {
    for (let length = 1; length <= query.length; length += 1) keystrokes.push(query.slice(0, length))
    keystrokes.push('')
  }
  let typed = 0
  // No keystrokes (perSecond 0): the board at rest, the floor the typing phase is read against.
  const timer = perSecond > 0 ? setInterval(function () {
    field.value = keystrokes[typed % keystrokes.length]
    field.dispatchEvent(new Event('input', { bubbles: true }))
    typed += 1
  }, 1000 / perSecond) : 0
  const stats = await (${RECORD_FRAMES})(duration, function () {})
  clearInterval(timer)
  field.value = ''
  field.dispatchEvent(new Event('input', { bubbles: true }))
  return Object.assign(stats, { keystrokes: typed })
}`
