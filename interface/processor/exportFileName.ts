// The file names a processing result is exported under: one time stamp per export, then the
// cleaned last part of the result's server path.

const FALLBACK_NAME = 'kovra-media'
// Control characters are exactly what a file name must not carry.
// eslint-disable-next-line no-control-regex
const FORBIDDEN = /[\u0000-\u001f<>:"/\\|?*]/g
const HAS_EXTENSION = /\.[A-Za-z0-9]{1,8}$/

function two(value: number): string {
  return String(value).padStart(2, '0')
}

/** yyyyMMdd-HHmmss-SSS in local time. */
export function exportTimestamp(time: Date): string {
  const date = `${time.getFullYear()}${two(time.getMonth() + 1)}${two(time.getDate())}`
  const clock = `${two(time.getHours())}${two(time.getMinutes())}${two(time.getSeconds())}`
  return `${date}-${clock}-${String(time.getMilliseconds()).padStart(3, '0')}`
}

export function cleanResultName(path: string, type: 'image' | 'video'): string {
  const last = path.replace(/\\/g, '/').split('/').filter(Boolean).pop() ?? FALLBACK_NAME
  let name = last.replace(FORBIDDEN, '_')
  if (/^\.+$/.test(name)) name = FALLBACK_NAME
  if (!HAS_EXTENSION.test(name)) name += type === 'video' ? '.mp4' : '.jpg'
  // The host refuses any name containing "..", so a run of dots becomes one.
  return name.replace(/\.{2,}/g, '.')
}

export function exportFileName(timestamp: string, path: string, type: 'image' | 'video'): string {
  return `${timestamp}-${cleanResultName(path, type)}`
}
