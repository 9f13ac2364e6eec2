// A private desktop for the native tests: a display (Xvfb unless one is given), a session bus,
// and, when asked, an unlocked throwaway keyring answering as the Secret Service.
import { spawn, type ChildProcess } from 'node:child_process'
import { mkdtempSync, writeFileSync, rmSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'

export interface Desktop {
  env: NodeJS.ProcessEnv
  stop(): void
}

function readLine(child: ChildProcess, what: string): Promise<string> {
  return new Promise((resolve, reject) => {
    let text = ''
    const timer = setTimeout(() => reject(new Error(`${what} did not start`)), 15000)
    child.stdout!.on('data', (chunk: Buffer) => {
      text += chunk.toString()
      const end = text.indexOf('\n')
      if (end >= 0) {
        clearTimeout(timer)
        resolve(text.slice(0, end).trim())
      }
    })
    child.once('exit', (code) => reject(new Error(`${what} exited with ${code}`)))
  })
}

/**
 * `secretService`: an unlocked keyring on the bus (true), a bus where no service can be started (false),
 * or a Secret Service whose session has no default keyring yet ('no-keyring'), where storing would
 * make the desktop ask for a password for a new one.
 * `notificationService`: a desktop notification daemon on the display and the bus.
 */
export async function startDesktop(options: { secretService: boolean | 'no-keyring'; notificationService?: boolean }): Promise<Desktop> {
  const home = mkdtempSync(join(tmpdir(), 'kovra-native-'))
  const children: ChildProcess[] = []
  const env: NodeJS.ProcessEnv = {
    ...process.env,
    HOME: home,
    XDG_DATA_HOME: join(home, 'data'),
    XDG_CACHE_HOME: join(home, 'cache'),
    XDG_CONFIG_HOME: join(home, 'config'),
    XDG_RUNTIME_DIR: home,
    NO_AT_BRIDGE: '1', // no accessibility bus on this private desktop
  }
  const stop = () => {
    for (const child of children.reverse()) if (child.exitCode === null) child.kill('SIGTERM')
    rmSync(home, { recursive: true, force: true })
  }
  try {
    if (!env.DISPLAY) {
      const xvfb = spawn('Xvfb', ['-displayfd', '1', '-screen', '0', '1920x1080x24', '-nolisten', 'tcp', '-br'], {
        stdio: ['ignore', 'pipe', 'ignore'],
      })
      children.push(xvfb)
      env.DISPLAY = `:${await readLine(xvfb, 'Xvfb')}`
    }
    // A bus of our own; without the keyring it knows no services, so nothing answers for secrets.
    const config = join(home, 'bus.conf')
    writeFileSync(
      config,
      `<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig><type>session</type><listen>unix:dir=${home}</listen>
<policy context="default"><allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/><allow own="*"/></policy>
</busconfig>`,
    )
    const bus = spawn('dbus-daemon', [`--config-file=${config}`, '--nofork', '--print-address=1'], {
      stdio: ['ignore', 'pipe', 'ignore'],
    })
    children.push(bus)
    env.DBUS_SESSION_BUS_ADDRESS = await readLine(bus, 'dbus-daemon')

    if (options.secretService) {
      const unlocked = options.secretService === true
      const keyring = spawn(
        'gnome-keyring-daemon',
        ['--foreground', ...(unlocked ? ['--unlock'] : []), '--components=secrets', `--control-directory=${home}`],
        { env, stdio: ['pipe', 'ignore', 'ignore'] },
      )
      children.push(keyring)
      keyring.stdin!.end(unlocked ? 'kovra-test\n' : '')
      await waitForName(env, 'org.freedesktop.secrets')
    }
    if (options.notificationService) {
      children.push(spawn('dunst', [], { env, stdio: 'ignore' }))
      await waitForName(env, 'org.freedesktop.Notifications')
    }
    return { env, stop }
  } catch (error) {
    stop()
    throw error
  }
}

async function waitForName(env: NodeJS.ProcessEnv, name: string): Promise<void> {
  const deadline = Date.now() + 15000
  while (Date.now() < deadline) {
    const owned = await new Promise<boolean>((resolve) => {
      const probe = spawn(
        'dbus-send',
        [
          '--session',
          '--print-reply',
          '--dest=org.freedesktop.DBus',
          '/org/freedesktop/DBus',
          'org.freedesktop.DBus.NameHasOwner',
          `string:${name}`,
        ],
        { env, stdio: ['ignore', 'pipe', 'ignore'] },
      )
      let out = ''
      probe.stdout!.on('data', (c: Buffer) => (out += c.toString()))
      probe.on('exit', () => resolve(out.includes('boolean true')))
    })
    if (owned) return
    await new Promise((r) => setTimeout(r, 100))
  }
  throw new Error(`${name} did not appear on the bus`)
}
