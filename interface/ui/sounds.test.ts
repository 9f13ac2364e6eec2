import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import {
  RecordingAudioContext,
  RecordingCompressor,
  RecordingFilter,
  RecordingGain,
  RecordingOscillator,
  installRecordingAudio,
} from './recordingAudioContext'

/** Each test gets the module fresh, so the program-wide context starts uncreated. */
async function freshSounds() {
  vi.resetModules()
  return import('./sounds')
}

interface HeardNote {
  start: number
  end: number
  partials: Array<{ type: string; frequency: number; gain: number; stop: number | null }>
  envelope: unknown[]
  filter: { Q: unknown[]; frequency: unknown[] }
  output: string
}

/** Rebuilds the notes of a cue from the recorded graph: oscillator → gain → envelope → filter → output. */
function notesOf(context: RecordingAudioContext): HeardNote[] {
  const filters = context.created.filter((node): node is RecordingFilter => node instanceof RecordingFilter)
  return filters.map((filter) => {
    const envelope = context.created.find((node) => node instanceof RecordingGain && node.connections.includes(filter)) as RecordingGain
    const partials = context
      .oscillators()
      .filter((oscillator) => (oscillator.connections[0] as RecordingGain).connections.includes(envelope))
      .map((oscillator: RecordingOscillator) => ({
        type: oscillator.type,
        frequency: oscillator.frequency.events[0][1],
        gain: (oscillator.connections[0] as RecordingGain).gain.events[0][1],
        stop: oscillator.stoppedAt,
      }))
    const [, , start] = envelope.gain.events[0]
    const [, , end] = envelope.gain.events[2]
    return {
      start,
      end,
      partials,
      envelope: envelope.gain.events,
      filter: { Q: filter.Q.events, frequency: filter.frequency.events },
      output: filter.connections[0].kind,
    }
  })
}

const close = (value: number) => expect.closeTo(value, 9)

describe('sound cues', () => {
  let uninstall: () => void
  beforeEach(() => {
    uninstall = installRecordingAudio()
    RecordingAudioContext.instances.splice(0)
  })
  afterEach(() => uninstall())

  it('plays nothing and creates no audio context while sound is switched off', async () => {
    const { playSuccessChime, playFailureTone } = await freshSounds()
    playSuccessChime({ enabled: false, volume: 1 })
    playFailureTone({ enabled: false, volume: 1 })
    expect(RecordingAudioContext.instances).toHaveLength(0)
  })

  it('creates one context with its compressor in front of the output and resumes it when suspended', async () => {
    const { playSuccessChime, playFailureTone } = await freshSounds()
    playSuccessChime({ enabled: true, volume: 0.5 })
    playFailureTone({ enabled: true, volume: 0.5 })
    expect(RecordingAudioContext.instances).toHaveLength(1)
    const [context] = RecordingAudioContext.instances
    expect(context.resumeCalls).toBe(1)
    const compressors = context.created.filter((node): node is RecordingCompressor => node instanceof RecordingCompressor)
    expect(compressors).toHaveLength(1)
    const [compressor] = compressors
    expect(
      [compressor.threshold, compressor.knee, compressor.ratio, compressor.attack, compressor.release].map((param) => param.value),
    ).toEqual([-12, 30, 12, 0.003, 0.25])
    expect(compressor.connections).toEqual([context.destination])
    expect(notesOf(context).every((note) => note.output === 'compressor')).toBe(true)
  })

  it.each([
    {
      cue: 'playSuccessChime' as const,
      volume: 0.5,
      peak: 0.5 * 0.28,
      notes: [
        [0, 587.33, 0.4, 1],
        [0.06, 880, 0.4, 1],
        [0.12, 1174.66, 0.5, 1],
        [0.18, 1479.98, 0.7, 1.1],
      ],
      voice: { first: ['sine', 1, 0.85], second: ['sine', 2, 0.15], Q: 1, cutoff: [2000, 800] },
    },
    {
      cue: 'playFailureTone' as const,
      volume: 0.8,
      peak: 0.8 * 0.45,
      notes: [
        [0, 349.23, 0.2, 1],
        [0.1, 277.18, 0.45, 1],
      ],
      voice: { first: ['sine', 1, 0.9], second: ['triangle', 1.5, 0.1], Q: 1.5, cutoff: [1000, 150] },
    },
  ])('$cue synthesises its notes: two partials, envelope and low-pass each', async ({ cue, volume, peak, notes, voice }) => {
    const sounds = await freshSounds()
    sounds[cue]({ enabled: true, volume })
    const [context] = RecordingAudioContext.instances
    const heard = notesOf(context)
    expect(heard).toHaveLength(notes.length)
    for (const [index, [offset, frequency, length, peakFactor]] of notes.entries()) {
      const note = heard[index]
      const t = offset
      const end = offset + length
      expect(note.partials).toEqual([
        { type: voice.first[0], frequency: close(frequency * (voice.first[1] as number)), gain: voice.first[2], stop: close(end + 0.05) },
        {
          type: voice.second[0],
          frequency: close(frequency * (voice.second[1] as number)),
          gain: voice.second[2],
          stop: close(end + 0.05),
        },
      ])
      expect(note.envelope).toEqual([
        ['set', 0, close(t)],
        ['linear', close(peak * peakFactor), close(t + 0.015)],
        ['exponential', 0.001, close(end)],
      ])
      expect(note.filter).toEqual({
        Q: [['set', voice.Q, close(t)]],
        frequency: [
          ['set', voice.cutoff[0], close(t)],
          ['exponential', voice.cutoff[1], close(end)],
        ],
      })
    }
    expect(context.oscillators().every((oscillator) => oscillator.startedAt !== null)).toBe(true)
  })

  it('plays silent cues at volume 0 without failing', async () => {
    const { playSuccessChime } = await freshSounds()
    expect(() => playSuccessChime({ enabled: true, volume: 0 })).not.toThrow()
    const heard = notesOf(RecordingAudioContext.instances[0])
    expect(heard.map((note) => note.envelope[1])).toEqual(heard.map((note) => ['linear', 0, close(note.start + 0.015)]))
  })

  it.each([
    ['no audio support at all', undefined],
    [
      'a context that cannot be created',
      class {
        constructor() {
          throw new Error('audio device busy')
        }
      },
    ],
    [
      'a context whose nodes fail',
      class extends RecordingAudioContext {
        override createOscillator(): RecordingOscillator {
          throw new Error('invalid state')
        }
      },
    ],
  ])('never fails with %s', async (_case, Context) => {
    ;(globalThis as { AudioContext?: unknown }).AudioContext = Context
    const { playSuccessChime, playFailureTone, unlockAudio } = await freshSounds()
    expect(() => {
      playSuccessChime({ enabled: true, volume: 1 })
      playFailureTone({ enabled: true, volume: 1 })
      unlockAudio()
      document.dispatchEvent(new Event('click'))
    }).not.toThrow()
  })

  it('unlockAudio resumes the context on the first gesture only and again when the page becomes visible', async () => {
    const { unlockAudio } = await freshSounds()
    unlockAudio()
    unlockAudio()
    expect(RecordingAudioContext.instances).toHaveLength(0)

    document.dispatchEvent(new KeyboardEvent('keydown'))
    expect(RecordingAudioContext.instances).toHaveLength(1)
    const [context] = RecordingAudioContext.instances
    expect(context.resumeCalls).toBe(1)

    context.state = 'suspended'
    document.dispatchEvent(new Event('click'))
    document.dispatchEvent(new Event('touchstart'))
    expect(context.resumeCalls).toBe(1)

    const visibility = vi.spyOn(document, 'visibilityState', 'get')
    visibility.mockReturnValue('hidden')
    document.dispatchEvent(new Event('visibilitychange'))
    expect(context.resumeCalls).toBe(1)
    visibility.mockReturnValue('visible')
    document.dispatchEvent(new Event('visibilitychange'))
    expect(context.resumeCalls).toBe(2)
    visibility.mockRestore()
  })
})
