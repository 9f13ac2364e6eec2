import { describe, expect, it } from 'vitest'
import { execFileSync } from 'node:child_process'
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { debianPackage } from './debianPackage'

describe('the Debian package the sim offers Linux clients', () => {
  it('is a package the system’s own tool reads, with its control fields and files', () => {
    const folder = mkdtempSync(join(tmpdir(), 'kovra-deb-'))
    try {
      const file = join(folder, 'x.deb')
      writeFileSync(
        file,
        debianPackage({
          name: 'kovra-sim-update',
          version: '1.1.0',
          description: 'demo',
          files: { 'usr/share/doc/kovra-sim-update/README': 'hi\n' },
        }),
      )
      const field = (name: string) => execFileSync('dpkg-deb', ['--field', file, name], { encoding: 'utf8' }).trim()
      expect([field('Package'), field('Version'), field('Architecture')]).toEqual(['kovra-sim-update', '1.1.0', 'all'])
      expect(execFileSync('dpkg-deb', ['--contents', file], { encoding: 'utf8' })).toContain('./usr/share/doc/kovra-sim-update/README')
    } finally {
      rmSync(folder, { recursive: true, force: true })
    }
  })
})
