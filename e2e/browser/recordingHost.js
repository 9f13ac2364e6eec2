// A recording stand-in for the desktop host bridge, for browser tests and screenshots.
// Plain JavaScript, loaded untransformed with `context.addInitScript({ path })`, so it runs in the
// page before the interface's scripts. Window operations are recorded in `window.__kovraHostCalls`;
// host events are raised with `window.__kovraEmitHostEvent(name, payload)`; commands are refused as a
// host without them would; `close()` raises `close-requested`, as the real host does while the page
// listens for it.
;(() => {
  const calls = []
  const listeners = new Map()
  let nextId = 1
  let maximized = false
  const record_ = (name) => async () => {
    calls.push(name)
  }
  const w = window
  w.__kovraHostCalls = calls
  w.__kovraEmitHostEvent = (name, payload) => {
    for (const listener of listeners.values()) if (listener.name === name) listener.handler(payload)
  }
  w.kovraHost = {
    invoke: async (command) => {
      calls.push(`invoke:${command}`)
      throw new Error(`command ${command} is not available in this test`)
    },
    window: {
      show: record_('show'),
      close: async () => {
        calls.push('close')
        w.__kovraEmitHostEvent('close-requested')
      },
      destroy: record_('destroy'),
      minimize: record_('minimize'),
      maximize: record_('maximize'),
      unmaximize: record_('unmaximize'),
      toggleMaximize: async () => {
        calls.push('toggleMaximize')
        maximized = !maximized
        w.__kovraEmitHostEvent('window-resized')
      },
      startDragging: record_('startDragging'),
      isMaximized: async () => maximized,
      title: async () => 'KOVRA',
    },
    dialog: { message: record_('dialog.message'), open: async () => null, save: async () => null },
    event: {
      listen: async (name, handler) => {
        const id = nextId++
        listeners.set(id, { name, handler })
        return id
      },
      unlisten: async (id) => void listeners.delete(id),
      emit: record_('event.emit'),
      emitTo: record_('event.emitTo'),
    },
    opener: { openUrl: record_('opener.openUrl'), revealItemInDir: record_('opener.revealItemInDir') },
    secrets: { get: async () => null, set: record_('secrets.set'), remove: record_('secrets.remove') },
  }
})()
