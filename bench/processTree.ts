// Processes a benchmark started, read from /proc: the tree under a process, and their CPU time and
// proportional memory. CPU time per frame holds up on a loaded machine, where frame rates do not.
import { readFileSync, readdirSync } from 'node:fs'

/** Clock ticks per second of /proc/<pid>/stat (USER_HZ, 100 on Linux). */
const TICKS_PER_SECOND = 100

function statFields(pid: number): string[] | null {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, 'utf8')
    // Fields after the command name, which may hold blanks and parentheses: field 3 is index 0.
    return stat.slice(stat.lastIndexOf(')') + 2).split(' ')
  } catch {
    return null // gone
  }
}

export function children(pid: number): number[] {
  const out: number[] = []
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue
    if (Number(statFields(Number(entry))?.[1]) === pid) out.push(Number(entry))
  }
  return out
}

export function tree(pid: number): number[] {
  return [pid, ...children(pid).flatMap(tree)]
}

export function commandName(pid: number): string {
  try {
    return readFileSync(`/proc/${pid}/comm`, 'utf8').trim()
  } catch {
    return ''
  }
}

/** User and system CPU time of these processes, in milliseconds. */
export function cpuMs(pids: number[]): number {
  let ticks = 0
  for (const pid of pids) {
    const fields = statFields(pid)
    if (fields) ticks += Number(fields[11]) + Number(fields[12])
  }
  return (ticks * 1000) / TICKS_PER_SECOND
}

export function pssKiB(pid: number): number {
  try {
    const match = /^Pss:\s+(\d+) kB/m.exec(readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8'))
    return match ? Number(match[1]) : 0
  } catch {
    return 0
  }
}
