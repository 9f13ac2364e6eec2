// Injected by the desktop host at document start into the panel's main frame only
// (kovra://localhost). Defines window.kovraHost, the page's only way to the host. Each call becomes
// one message on the `kovra` message handler: the page key, then {op, command?, args} as JSON. The
// host refuses messages without the key (WebKit offers the handler to every frame), checks the
// rest against the permission set and answers, so every method returns a Promise that rejects with
// an Error carrying the host's text.
(() => {
  'use strict'
  const key = __KOVRA_PAGE_KEY__
  const channel = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.kovra
  if (!channel || window.kovraHost) return
  // Taken now, so scripts that run later can neither see the key nor replace what sends it.
  const post = channel.postMessage.bind(channel)
  const stringify = JSON.stringify

  const call = (op, args, extra) => post(key + stringify({ op, args: args ?? {}, ...extra }))
  const done = (promise) => promise.then(() => undefined)

  // Listener ids are chosen here, so an event the host sends right after `listen` is not missed.
  const listeners = new Map()
  let nextListener = 1

  // The host delivers its events (`window-resized`, `close-requested`) and the page's own emits here.
  Object.defineProperty(window, '__kovraHostDeliver', {
    value: (name, payload) => {
      for (const { name: listened, handler } of [...listeners.values()]) {
        if (listened !== name) continue
        try {
          handler(payload)
        } catch (error) {
          console.error(error)
        }
      }
    },
  })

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
