// A recording stand-in for the desktop host bridge, for browser tests and screenshots.
// Plain JavaScript, loaded untransformed with `context.addInitScript({ path })`, so it runs in the
// page before the interface's scripts. Window operations are recorded in `window.__kovraHostCalls`;
// host events are raised with `window.__kovraEmitHostEvent(name, payload)`; commands are refused as a
// host without them would, unless a test answers them through `window.__kovraTestCommands[name]`
// (a function of the arguments, set by an init script); `close()` raises `close-requested`, as the
// real host does while the page listens for it. `window.__kovraTestPlatform` is the platform the
// host reports (none by default, as an older host). The protected storage keeps its secrets in the
// session storage, so they last across a reload as in the real host; with
// `window.__kovraTestSecretsUnavailable` set it refuses every call, as without a Secret Service.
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
  const SECRETS = '__kovra-test-secrets'
  const secrets = () => JSON.parse(sessionStorage.getItem(SECRETS) ?? '{}')
  const secretOp = (name, run) => async (...args) => {
    calls.push(name)
    if (w.__kovraTestSecretsUnavailable) throw new Error('系统安全存储不可用：The name org.freedesktop.secrets was not provided by any .service files')
    const all = secrets()
    const answer = run(all, ...args)
    sessionStorage.setItem(SECRETS, JSON.stringify(all))
    return answer
  }
  w.kovraHost = {
    get platform() {
      return w.__kovraTestPlatform
    },
    invoke: async (command, args) => {
      calls.push(`invoke:${command}`)
      const answer = w.__kovraTestCommands?.[command]
      if (answer) return answer(args)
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
    secrets: {
      get: secretOp('secrets.get', (all, key) => all[key] ?? null),
      set: secretOp('secrets.set', (all, key, value) => void (all[key] = value)),
      remove: secretOp('secrets.remove', (all, key) => void delete all[key]),
    },
  }
})()
