// A small W3C WebDriver client over fetch, for WebKitWebDriver on this machine (loopback only).
import { spawn, type ChildProcess } from 'node:child_process'
import { createServer } from 'node:net'

export interface WindowRect {
  x: number
  y: number
  width: number
  height: number
}

export async function freePort(): Promise<number> {
  return new Promise((resolve, reject) => {
    const server = createServer()
    server.once('error', reject)
    server.listen(0, '127.0.0.1', () => {
      const address = server.address()
      server.close(() => resolve(typeof address === 'object' && address ? address.port : 0))
    })
  })
}

async function waitFor<T>(what: string, probe: () => Promise<T | undefined>, timeoutMs = 15000): Promise<T> {
  const deadline = Date.now() + timeoutMs
  let last: unknown
  while (Date.now() < deadline) {
    try {
      const value = await probe()
      if (value !== undefined) return value
    } catch (error) {
      last = error
    }
    await new Promise((r) => setTimeout(r, 50))
  }
  throw new Error(`timed out waiting for ${what}${last ? `: ${String(last)}` : ''}`)
}

/** WebKitWebDriver on a free loopback port. */
export class Driver {
  private constructor(
    readonly url: string,
    private readonly process: ChildProcess,
  ) {}

  static async start(env: NodeJS.ProcessEnv): Promise<Driver> {
    const port = await freePort()
    const child = spawn('WebKitWebDriver', [`--port=${port}`, '--host=127.0.0.1'], {
      env,
      stdio: process.env.KOVRA_E2E_VERBOSE ? 'inherit' : 'ignore',
    })
    const driver = new Driver(`http://127.0.0.1:${port}`, child)
    await waitFor('WebKitWebDriver', async () => {
      const status = await fetch(`${driver.url}/status`).then((r) => r.json())
      return status.value?.ready ? true : undefined
    })
    return driver
  }

  async newSession(binary: string, args: string[]): Promise<Session> {
    const body = { capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { binary, args } } } }
    const value = await call(`${this.url}/session`, 'POST', body)
    return new Session(`${this.url}/session/${value.sessionId}`)
  }

  get pid(): number {
    return this.process.pid ?? 0
  }

  stop(): void {
    if (this.process.pid && this.process.exitCode === null) this.process.kill('SIGTERM')
  }
}

async function call(url: string, method: string, body?: unknown): Promise<any> {
  const response = await fetch(url, {
    method,
    headers: body === undefined ? undefined : { 'Content-Type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  })
  const answer = (await response.json()) as { value: any }
  if (!response.ok) throw new Error(`${method} ${url}: ${answer.value?.error}: ${answer.value?.message}`)
  return answer.value
}

export class Session {
  constructor(private readonly base: string) {}

  private send(method: string, path: string, body?: unknown) {
    return call(`${this.base}${path}`, method, body)
  }

  /** Runs a function body in the page; `arguments` holds args. */
  execute<T = unknown>(script: string, args: unknown[] = []): Promise<T> {
    return this.send('POST', '/execute/sync', { script, args })
  }

  /** Runs an async function body in the page and answers what it resolves to (or `{error}` when it throws). */
  async run<T = unknown>(body: string, args: unknown[] = []): Promise<T> {
    const script = `const done = arguments[arguments.length - 1];
      (async (...args) => { ${body} })(...Array.from(arguments).slice(0, -1))
        .then((value) => done({ value }), (error) => done({ error: String(error && error.message || error) }));`
    const answer = await this.send('POST', '/execute/async', { script, args })
    if (answer && 'error' in answer) throw new Error(answer.error)
    return answer?.value as T
  }

  /** Polls an expression in the page until it is truthy. */
  async until<T>(what: string, expression: string, timeoutMs = 15000): Promise<T> {
    return waitFor(
      what,
      async () => {
        const value = await this.execute<T>(`return (${expression})`)
        return value ? value : undefined
      },
      timeoutMs,
    )
  }

  /** How long a script may run before the driver gives up on it (30 s unless set). */
  setScriptTimeout(ms: number): Promise<void> {
    return this.send('POST', '/timeouts', { script: ms })
  }
  navigate(url: string): Promise<void> {
    return this.send('POST', '/url', { url })
  }
  url(): Promise<string> {
    return this.send('GET', '/url')
  }
  title(): Promise<string> {
    return this.send('GET', '/title')
  }
  windowRect(): Promise<WindowRect> {
    return this.send('GET', '/window/rect')
  }
  setWindowRect(rect: Partial<WindowRect>): Promise<WindowRect> {
    return this.send('POST', '/window/rect', rect)
  }
  /** The first element matching a CSS selector, as the driver's reference to it. */
  findElement(css: string): Promise<Record<string, string>> {
    return this.send('POST', '/element', { using: 'css selector', value: css })
  }
  /** Runs later scripts inside this frame element; null returns to the top document. */
  switchToFrame(frame: Record<string, string> | null): Promise<void> {
    return this.send('POST', '/frame', { id: frame })
  }
  async end(): Promise<void> {
    await this.send('DELETE', '')
  }
}
