// Injected by the desktop host at document start into the panel's main frame only
// (kovra://localhost). Defines window.kovraHost, the page's only way to the host. Each call becomes
// one message to the host: the page key, then {op, command?, args} as JSON. The host refuses
// messages without the key (a web view may offer its channel to other frames), checks the rest
// against the permission set and answers, so every method returns a Promise that rejects with an
// Error carrying the host's text.
//
// The channel is chosen at run time: WebKit's `kovra` message handler answers each message
// itself; WebView2's `chrome.webview` carries text to the host and JSON back, so each call is
// numbered ("<id>\n" before the message) and the host's {reply, ok, value | error} settles it,
// while {event, payload} is a host event.
(() => {
  'use strict'
  const key = __KOVRA_PAGE_KEY__
  if (window.kovraHost) return
  const listeners = new Map()
  const deliver = (name, payload) => {
    for (const { name: listened, handler } of [...listeners.values()]) {
      if (listened !== name) continue
      try {
        handler(payload)
      } catch (error) {
        console.error(error)
      }
    }
  }
  const stringify = JSON.stringify

  // Taken now, so scripts that run later can neither see the key nor replace what sends it.
  let post
  const webkitChannel = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.kovra
  const webview = window.chrome && window.chrome.webview
  if (webkitChannel) {
    post = webkitChannel.postMessage.bind(webkitChannel)
    // The host delivers its events (`window-resized`, `close-requested`) and the page's own emits here.
    Object.defineProperty(window, '__kovraHostDeliver', { value: deliver })
  } else if (webview) {
    // WebView2 runs this script in every frame: only the panel's own top document goes on.
    if (window.top !== window || location.protocol !== 'kovra:' || location.host !== 'localhost') return
    const postText = webview.postMessage.bind(webview)
    const pending = new Map()
    let nextCall = 1
    webview.addEventListener('message', (event) => {
      const data = event.data
      if (!data || typeof data !== 'object') return
      if (typeof data.event === 'string') return deliver(data.event, data.payload)
      const waiting = pending.get(data.reply)
      if (!waiting) return
      pending.delete(data.reply)
      if (data.ok) waiting.resolve(data.value)
      else waiting.reject(new Error(data.error))
    })
    post = (text) =>
      new Promise((resolve, reject) => {
        const id = nextCall++
        pending.set(id, { resolve, reject })
        postText(id + '\n' + text)
      })
  } else {
    return
  }

  const call = (op, args, extra) => post(key + stringify({ op, args: args ?? {}, ...extra }))
  const done = (promise) => promise.then(() => undefined)

  // Listener ids are chosen here, so an event the host sends right after `listen` is not missed.
  let nextListener = 1

  const host = {
    // The host's operating system: "linux" or "windows".
    platform: __KOVRA_HOST_PLATFORM__,
    invoke: (command, args) => call('invoke', args, { command }),
    window: {
      show: () => {
        // Start-up diagnostics: when the page asked to be seen, beside its paint timings.
        performance.mark('kovra-window-show')
        return done(call('window:show'))
      },
      close: () => done(call('window:close')),
      destroy: () => done(call('window:destroy')),
      minimize: () => done(call('window:minimize')),
      maximize: () => done(call('window:maximize')),
      unmaximize: () => done(call('window:unmaximize')),
      toggleMaximize: () => done(call('window:toggle-maximize')),
      startDragging: () => done(call('window:start-dragging')),
      isMaximized: () => call('window:is-maximized'),
      isVisible: () => call('window:is-visible'),
      title: () => call('window:title'),
    },
    dialog: {
      message: (text, options) => done(call('dialog:message', { ...options, text })),
      open: (options) => call('dialog:open', options),
      save: (options) => call('dialog:save', options),
    },
    event: {
      listen: async (name, handler) => {
        const id = nextListener++
        listeners.set(id, { name, handler })
        try {
          await call('event:listen', { event: name, id })
        } catch (error) {
          listeners.delete(id)
          throw error
        }
        return id
      },
      unlisten: async (id) => {
        listeners.delete(id)
        await call('event:unlisten', { id })
      },
      emit: (name, payload) => done(call('event:emit', { event: name, payload })),
      emitTo: (target, name, payload) => done(call('event:emit-to', { target, event: name, payload })),
    },
    opener: {
      openUrl: (url) => done(call('opener:open-url', { url })),
      revealItemInDir: (path) => done(call('opener:reveal-item-in-dir', { path })),
    },
    secrets: {
      get: (key) => call('secrets:get', { key }),
      set: (key, value) => done(call('secrets:set', { key, value })),
      remove: (key) => done(call('secrets:remove', { key })),
    },
  }
  for (const group of Object.values(host)) if (typeof group === 'object') Object.freeze(group)
  Object.defineProperty(window, 'kovraHost', { value: Object.freeze(host), enumerable: true })
})()
