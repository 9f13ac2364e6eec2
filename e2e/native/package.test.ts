// The Debian package as a user gets it from `make package`: checked by Debian's own tools, and its
// program, unpacked into a scratch folder (never installed on this machine), started in a real window.
import { spawnSync } from 'node:child_process'
import { existsSync, mkdtempSync, readdirSync, readFileSync, realpathSync, rmSync, statSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { basename, join } from 'node:path'
import { fileURLToPath } from 'node:url'
import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import { startDesktop, type Desktop } from './desktop'
import { startPanel, type Panel } from './panel'

const root = fileURLToPath(new URL('../..', import.meta.url))
const APP_ID = 'com.kovra.panel'
const ICON_SIZES = [16, 24, 32, 48, 64, 128, 256, 512]

/** Runs a tool to its end; answers its exit status and everything it printed. */
function run(command: string, args: string[], env?: NodeJS.ProcessEnv): { status: number | null; output: string } {
  const result = spawnSync(command, args, { encoding: 'utf8', env, maxBuffer: 16 * 1024 * 1024 })
  if (result.error) throw result.error
  return { status: result.status, output: `${result.stdout}${result.stderr}` }
}

function output(command: string, args: string[]): string {
  const { status, output } = run(command, args)
  if (status !== 0) throw new Error(`${command} ${args.join(' ')} exited with ${status}:\n${output}`)
  return output
}

const version: string = JSON.parse(readFileSync(join(root, 'package.json'), 'utf8')).version
const arch = output('dpkg', ['--print-architecture']).trim()
const deb = join(root, 'build', `kovra_${version}_${arch}.deb`)

function filesUnder(folder: string): string[] {
  return readdirSync(folder, { recursive: true, encoding: 'utf8' })
    .filter((name) => statSync(join(folder, name)).isFile())
    .sort()
}

/** The keys of a desktop entry's main group. */
function desktopEntry(file: string): Record<string, string> {
  const entry: Record<string, string> = {}
  for (const line of readFileSync(file, 'utf8').split('\n')) {
    const match = /^([A-Za-z0-9-]+)=(.*)$/.exec(line)
    if (match) entry[match[1]] = match[2]
  }
  return entry
}

/** Width and height from a PNG's header chunk. */
function pngSize(file: string): [number, number] {
  const bytes = readFileSync(file)
  expect(bytes.subarray(12, 16).toString('latin1')).toBe('IHDR')
  return [bytes.readUInt32BE(16), bytes.readUInt32BE(20)]
}

describe('the Debian package', () => {
  let tree: string
  let entry: Record<string, string>

  beforeAll(() => {
    const built = join(root, 'build/kovra')
    if (!existsSync(deb) || (existsSync(built) && statSync(deb).mtimeMs < statSync(built).mtimeMs)) {
      throw new Error(`${deb} is missing or older than build/kovra: run make package first`)
    }
    tree = mkdtempSync(join(tmpdir(), 'kovra-package-'))
    output('dpkg-deb', ['-x', deb, tree])
    entry = desktopEntry(join(tree, 'usr/share/applications', `${APP_ID}.desktop`))
  })
  afterAll(() => {
    if (tree) rmSync(tree, { recursive: true, force: true })
  })

  it('puts the program, its menu entry, icons, manual and AppStream data under /usr', () => {
    const icons = ICON_SIZES.map((size) => `usr/share/icons/hicolor/${size}x${size}/apps/${APP_ID}.png`)
    expect(filesUnder(tree)).toEqual(
      [
        'usr/bin/kovra',
        `usr/share/applications/${APP_ID}.desktop`,
        `usr/share/metainfo/${APP_ID}.metainfo.xml`,
        ...icons,
        `usr/share/icons/hicolor/scalable/apps/${APP_ID}.svg`,
        'usr/share/man/man1/kovra.1.gz',
        'usr/share/doc/kovra/copyright',
        'usr/share/doc/kovra/changelog.gz',
      ].sort(),
    )
    expect(statSync(join(tree, 'usr/bin/kovra')).mode & 0o777).toBe(0o755)
    for (const [index, size] of ICON_SIZES.entries()) expect(pngSize(join(tree, icons[index]))).toEqual([size, size])
  })

  it('declares its name, version and architecture, and depends on the package of every library the program links', () => {
    const field = (name: string) => output('dpkg-deb', ['-f', deb, name]).trim()
    expect([field('Package'), field('Version'), field('Architecture')]).toEqual(['kovra', version, arch])
    const depends = field('Depends')
      .split(',')
      .map((item) => item.trim().split(/[\s(]/)[0])
    // Every library the program links, as the loader finds it on this machine (ldd asks the loader; the program does not run).
    const linked = [...output('ldd', [join(tree, 'usr/bin/kovra')]).matchAll(/^\s*(\S+) => (\/\S+)/gm)]
    const needed = new Set([...output('readelf', ['-d', join(tree, 'usr/bin/kovra')]).matchAll(/\(NEEDED\).*\[(.+)\]/g)].map((m) => m[1]))
    expect(needed).toContain('libwebkit2gtk-4.1.so.0')
    // Packages ship the versioned file (the short name is often a link made by ldconfig), some
    // under /lib and some under /usr/lib, which are one folder on this machine: ask for both.
    const files = new Map(linked.filter(([, library]) => needed.has(library)).map(([, library, path]) => [library, realpathSync(path)]))
    const paths = [...files.values()].flatMap((path) => [path, path.replace(/^\/usr\//, '/')])
    // Found paths come as "package:arch: /path" lines; paths not found are reported on lines of their own.
    const owned = [...run('dpkg', ['-S', ...paths]).output.matchAll(/^([^:\s]+)(?::[^:\s]+)?: (\/\S+)$/gm)]
    for (const [library, path] of files) {
      const owners = owned.filter(([, , file]) => basename(file) === basename(path)).map(([, name]) => name)
      expect(owners, library).not.toEqual([])
      expect(
        depends.some((name) => owners.includes(name)),
        `${library} (from ${owners.join(', ')}) in ${depends.join(', ')}`,
      ).toBe(true)
      needed.delete(library)
    }
    expect([...needed], 'libraries the loader did not find').toEqual([])
  })

  it('has a menu entry and AppStream data that Debian’s validators accept, naming the program, icon and version', () => {
    const desktopFile = join(tree, 'usr/share/applications', `${APP_ID}.desktop`)
    const metainfo = join(tree, 'usr/share/metainfo', `${APP_ID}.metainfo.xml`)
    expect(run('desktop-file-validate', [desktopFile])).toEqual({ status: 0, output: '' })
    const appstream = run('appstreamcli', ['validate', '--no-net', '--strict', metainfo])
    expect(appstream.status, appstream.output).toBe(0)

    expect(entry).toMatchObject({ Type: 'Application', Name: 'KOVRA', Exec: 'kovra', Icon: APP_ID, Terminal: 'false' })
    expect(existsSync(join(tree, 'usr/bin', entry.Exec))).toBe(true)
    const xml = readFileSync(metainfo, 'utf8')
    expect(xml).toContain(`<id>${APP_ID}</id>`)
    expect(xml).toContain(`<launchable type="desktop-id">${APP_ID}.desktop</launchable>`)
    // The newest release entry, of the AppStream data and of the changelog, is this version.
    expect(/<release version="([^"]+)"/.exec(xml)?.[1]).toBe(version)
    const changelog = output('sh', [
      '-c',
      'gzip -dc "$0" | dpkg-parsechangelog -l - -S Version',
      join(tree, 'usr/share/doc/kovra/changelog.gz'),
    ])
    expect(changelog.trim()).toBe(version)
  })

  it('passes lintian without errors or warnings', () => {
    const lintian = run('lintian', ['--fail-on', 'error,warning', '--no-tag-display-limit', deb])
    expect(lintian.status, lintian.output).toBe(0)
  }, 240000)

  describe('its program, unpacked', () => {
    let desktop: Desktop
    let panel: Panel

    beforeAll(async () => {
      desktop = await startDesktop({ secretService: true })
      panel = await startPanel(desktop.env, join(tree, 'usr/bin', entry.Exec))
    })
    afterAll(async () => {
      await panel?.close()
      desktop?.stop()
    })

    it('shows the panel in a window that the desktop matches to the menu entry', async () => {
      await panel.session.until('the window to be shown', `window.kovraHost.window.isVisible()`, 30000)
      expect(await panel.session.title()).toBe('KOVRA')
      // The interface has replaced the page shell's boot screen.
      expect(
        await panel.session.execute(
          `const app = document.getElementById('app'); return app.childElementCount > 0 && !app.querySelector(':scope > .kovra-boot')`,
        ),
      ).toBe(true)

      // Desktops pair a window with its entry by the window's class (X11) or app id (Wayland).
      const windows = output('xwininfo', ['-root', '-tree', '-display', desktop.env.DISPLAY!])
      expect(windows).toContain(`"KOVRA": ("${entry.StartupWMClass}" `)
      expect(entry.StartupWMClass).toBe(APP_ID)
    })
  })
})
