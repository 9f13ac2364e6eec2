// The one module that talks to the desktop host. Everything else asks here.
// Outside the host (a plain browser, tests) it answers as a browser would:
// no host, commands refused with a clear message, window operations do nothing.

export type HostEventHandler = (payload: unknown) => void

/** The object the host injects into every page it shows. */
export interface KovraHostBridge {
  /** The host's operating system ("linux", "windows"); older hosts leave it out. */
  readonly platform?: string
  invoke(command: string, args?: Record<string, unknown>): Promise<unknown>
  window: {
    show(): Promise<void>
    close(): Promise<void>
    destroy(): Promise<void>
    minimize(): Promise<void>
    maximize(): Promise<void>
    unmaximize(): Promise<void>
    toggleMaximize(): Promise<void>
    startDragging(): Promise<void>
    isMaximized(): Promise<boolean>
    title(): Promise<string>
  }
  dialog: {
    message(text: string, options?: { title?: string; kind?: 'info' | 'warning' | 'error' }): Promise<void>
    open(options?: { directory?: boolean; multiple?: boolean; title?: string; defaultPath?: string }): Promise<string | string[] | null>
    save(options?: { title?: string; defaultPath?: string }): Promise<string | null>
  }
  event: {
    listen(name: string, handler: HostEventHandler): Promise<number>
    unlisten(id: number): Promise<void>
    emit(name: string, payload?: unknown): Promise<void>
    emitTo(target: string, name: string, payload?: unknown): Promise<void>
  }
  opener: {
    openUrl(url: string): Promise<void>
    revealItemInDir(path: string): Promise<void>
  }
  secrets: {
    get(key: string): Promise<string | null>
    set(key: string, value: string): Promise<void>
    remove(key: string): Promise<void>
  }
}

declare global {
  interface Window {
    kovraHost?: KovraHostBridge
    /** Set by the host before any page script: how the window is painted. */
    __kovraRendering?: string
  }
}

export const NOT_IN_HOST_MESSAGE = '当前不在桌面客户端内运行'

function bridge(): KovraHostBridge | undefined {
  return typeof window === 'undefined' ? undefined : window.kovraHost
}

export function isDesktopHost(): boolean {
  return bridge() !== undefined
}

export async function invoke<T = unknown>(command: string, args: Record<string, unknown> = {}): Promise<T> {
  const host = bridge()
  if (!host) throw new Error(NOT_IN_HOST_MESSAGE)
  return (await host.invoke(command, args)) as T
}

/**
 * How the host paints the window: `software` when the machine has no GPU to draw with, else `gpu`;
 * null outside the host (a browser decides for itself).
 */
export function hostRendering(): 'gpu' | 'software' | null {
  if (!isDesktopHost()) return null
  return window.__kovraRendering === 'software' ? 'software' : 'gpu'
}

/**
 * The operating system the host runs on, as the host reports it. Outside the host, or from a host
 * that does not say, Windows: the users' platform.
 */
export function hostPlatform(): string {
  const platform = bridge()?.platform
  return typeof platform === 'string' && /^[a-z]{1,16}$/.test(platform) ? platform : 'windows'
}

/** Window operations; outside the host they do nothing. */
export const hostWindow = {
  show: () => bridge()?.window.show() ?? Promise.resolve(),
  close: () => bridge()?.window.close() ?? Promise.resolve(),
  destroy: () => bridge()?.window.destroy() ?? Promise.resolve(),
  minimize: () => bridge()?.window.minimize() ?? Promise.resolve(),
  toggleMaximize: () => bridge()?.window.toggleMaximize() ?? Promise.resolve(),
  startDragging: () => bridge()?.window.startDragging() ?? Promise.resolve(),
  isMaximized: async () => (await bridge()?.window.isMaximized()) ?? false,
}

/** Subscribes to a host event (`window-resized`, `close-requested`); answers the unsubscribe call. */
export async function listenHostEvent(name: string, handler: HostEventHandler): Promise<() => void> {
  const host = bridge()
  if (!host) return () => {}
  const id = await host.event.listen(name, handler)
  return () => void host.event.unlisten(id)
}

/** Sends an event to the host (and the page's own listeners); outside the host it does nothing. */
export async function emitHostEvent(name: string, payload?: unknown): Promise<void> {
  await bridge()?.event.emit(name, payload)
}

/** Shows a saved file in the system file manager, inside its folder. */
export async function revealInFileManager(path: string): Promise<void> {
  const host = bridge()
  if (!host) throw new Error(NOT_IN_HOST_MESSAGE)
  await host.opener.revealItemInDir(path)
}

export async function pickFolder(title?: string, defaultPath?: string): Promise<string | null> {
  const host = bridge()
  if (!host) throw new Error(NOT_IN_HOST_MESSAGE)
  const picked = await host.dialog.open({ directory: true, multiple: false, title, defaultPath })
  return Array.isArray(picked) ? (picked[0] ?? null) : picked
}

export async function openExternal(url: string): Promise<void> {
  const host = bridge()
  if (host) return host.opener.openUrl(url)
  window.open(url, '_blank', 'noopener')
}

/** Protected per-user storage; `undefined` when the host has none (then callers keep secrets in memory). */
export function secretStore(): KovraHostBridge['secrets'] | undefined {
  return bridge()?.secrets
}
