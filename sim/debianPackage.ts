// A small but real Debian package (an ar archive of debian-binary, control.tar.gz and data.tar.gz),
// so the Linux update flow hands the desktop's package installer a file it can read. The package is
// a stand-in with its own name: installing it adds one text file and never replaces the panel.
import { gzipSync } from 'node:zlib'

export interface DebianPackage {
  name: string
  version: string
  description: string
  /** Files of the package by path below the root, e.g. `usr/share/doc/x/README`. */
  files: Record<string, string>
}

// A fixed time keeps the bytes, and so the digest, the same from run to run.
const MTIME = 1_700_000_000

function octal(value: number, width: number): string {
  return `${value.toString(8).padStart(width - 1, '0')}\0`
}

function tarEntry(path: string, body: Buffer, directory: boolean): Buffer {
  const header = Buffer.alloc(512)
  header.write(path, 0, 100, 'utf8')
  header.write(octal(directory ? 0o755 : 0o644, 8), 100)
  header.write(octal(0, 8), 108)
  header.write(octal(0, 8), 116)
  header.write(octal(body.length, 12), 124)
  header.write(octal(MTIME, 12), 136)
  header.write(' '.repeat(8), 148)
  header.write(directory ? '5' : '0', 156)
  header.write('ustar\0', 257)
  header.write('00', 263)
  header.write('root', 265)
  header.write('root', 297)
  let sum = 0
  for (const byte of header) sum += byte
  header.write(`${sum.toString(8).padStart(6, '0')}\0 `, 148)
  const padding = Buffer.alloc((512 - (body.length % 512)) % 512)
  return Buffer.concat([header, body, padding])
}

/** A gzipped tar of `files` under "./", with every folder on the way listed before its contents. */
function tarGz(files: Record<string, string>): Buffer {
  const entries: Buffer[] = [tarEntry('./', Buffer.alloc(0), true)]
  const folders = new Set<string>()
  for (const [path, text] of Object.entries(files)) {
    const parts = path.split('/')
    for (let i = 1; i < parts.length; i += 1) {
      const folder = `./${parts.slice(0, i).join('/')}/`
      if (!folders.has(folder)) {
        folders.add(folder)
        entries.push(tarEntry(folder, Buffer.alloc(0), true))
      }
    }
    entries.push(tarEntry(`./${path}`, Buffer.from(text, 'utf8'), false))
  }
  entries.push(Buffer.alloc(1024))
  return gzipSync(Buffer.concat(entries))
}

function arMember(name: string, data: Buffer): Buffer {
  const header =
    name.padEnd(16) + String(MTIME).padEnd(12) + '0'.padEnd(6) + '0'.padEnd(6) + '100644'.padEnd(8) + String(data.length).padEnd(10) + '`\n'
  return Buffer.concat([Buffer.from(header, 'ascii'), data, data.length % 2 ? Buffer.from('\n') : Buffer.alloc(0)])
}

export function debianPackage(pkg: DebianPackage): Buffer {
  const control = [
    `Package: ${pkg.name}`,
    `Version: ${pkg.version}`,
    'Architecture: all',
    'Maintainer: KOVRA <kovra@example.invalid>',
    `Description: ${pkg.description}`,
    '',
  ].join('\n')
  return Buffer.concat([
    Buffer.from('!<arch>\n', 'ascii'),
    arMember('debian-binary', Buffer.from('2.0\n')),
    arMember('control.tar.gz', tarGz({ control })),
    arMember('data.tar.gz', tarGz(pkg.files)),
  ])
}
