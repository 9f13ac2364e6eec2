// Synthesised cues for finished and failed tasks. Audio is a nicety: every failure
// to create, resume or drive the output is swallowed and the cue is simply not heard.

export interface SoundCueOptions {
  enabled: boolean
  /** 0 to 1. */
  volume: number
}

type NoteKind = 'success' | 'failure'

interface NoteVoice {
  firstType: OscillatorType
  firstGain: number
  secondType: OscillatorType
  secondRatio: number
  secondGain: number
  filterQ: number
  cutoffStart: number
  cutoffEnd: number
}

const VOICES: Record<NoteKind, NoteVoice> = {
  success: {
    firstType: 'sine',
    firstGain: 0.85,
    secondType: 'sine',
    secondRatio: 2,
    secondGain: 0.15,
    filterQ: 1,
    cutoffStart: 2000,
    cutoffEnd: 800,
  },
  failure: {
    firstType: 'sine',
    firstGain: 0.9,
    secondType: 'triangle',
    secondRatio: 1.5,
    secondGain: 0.1,
    filterQ: 1.5,
    cutoffStart: 1000,
    cutoffEnd: 150,
  },
}

let context: AudioContext | null = null
let output: AudioNode | null = null
let unlockInstalled = false

function audioContextClass(): typeof AudioContext | undefined {
  const scope = globalThis as { AudioContext?: typeof AudioContext; webkitAudioContext?: typeof AudioContext }
  return scope.AudioContext ?? scope.webkitAudioContext
}

/** The one context of the program, created on first use with a compressor in front of the output. */
function audioContext(): AudioContext | null {
  if (context) return context
  const Context = audioContextClass()
  if (!Context) return null
  context = new Context()
  output = context.destination
  try {
    const compressor = context.createDynamicsCompressor()
    compressor.threshold.value = -12
    compressor.knee.value = 30
    compressor.ratio.value = 12
    compressor.attack.value = 0.003
    compressor.release.value = 0.25
    compressor.connect(context.destination)
    output = compressor
  } catch {
    // Without a compressor the notes go straight to the output.
  }
  return context
}

function resumeIfSuspended(ctx: AudioContext): void {
  if (ctx.state !== 'suspended') return
  ctx.resume().catch(() => {})
}

function playNote(ctx: AudioContext, kind: NoteKind, frequency: number, start: number, length: number, peak: number): void {
  const voice = VOICES[kind]
  const end = start + length

  const envelope = ctx.createGain()
  envelope.gain.setValueAtTime(0, start)
  envelope.gain.linearRampToValueAtTime(peak, start + 0.015)
  envelope.gain.exponentialRampToValueAtTime(0.001, end)

  const filter = ctx.createBiquadFilter()
  filter.type = 'lowpass'
  filter.Q.setValueAtTime(voice.filterQ, start)
  filter.frequency.setValueAtTime(voice.cutoffStart, start)
  filter.frequency.exponentialRampToValueAtTime(voice.cutoffEnd, end)

  const partials: Array<[OscillatorType, number, number]> = [
    [voice.firstType, frequency, voice.firstGain],
    [voice.secondType, frequency * voice.secondRatio, voice.secondGain],
  ]
  for (const [type, partialFrequency, partialGain] of partials) {
    const oscillator = ctx.createOscillator()
    oscillator.type = type
    oscillator.frequency.setValueAtTime(partialFrequency, start)
    const gain = ctx.createGain()
    gain.gain.setValueAtTime(partialGain, start)
    oscillator.connect(gain)
    gain.connect(envelope)
    oscillator.start(start)
    oscillator.stop(end + 0.05)
  }

  envelope.connect(filter)
  filter.connect(output ?? ctx.destination)
}

/** Notes as (start offset s, frequency Hz, length s, peak gain). */
type Note = [number, number, number, number]

function playCue(options: SoundCueOptions, kind: NoteKind, notes: (peak: number) => Note[], peakFactor: number): void {
  if (!options.enabled) return
  try {
    const ctx = audioContext()
    if (!ctx) return
    resumeIfSuspended(ctx)
    const now = ctx.currentTime
    for (const [offset, frequency, length, peak] of notes(options.volume * peakFactor)) {
      playNote(ctx, kind, frequency, now + offset, length, peak)
    }
  } catch {
    // The cue is not heard; nothing else depends on it.
  }
}

export function playSuccessChime(options: SoundCueOptions): void {
  playCue(
    options,
    'success',
    (g) => [
      [0, 587.33, 0.4, g],
      [0.06, 880, 0.4, g],
      [0.12, 1174.66, 0.5, g],
      [0.18, 1479.98, 0.7, g * 1.1],
    ],
    0.28,
  )
}

export function playFailureTone(options: SoundCueOptions): void {
  playCue(
    options,
    'failure',
    (g) => [
      [0, 349.23, 0.2, g],
      [0.1, 277.18, 0.45, g],
    ],
    0.45,
  )
}

/**
 * Web views keep audio suspended until the user interacts with the page, so the first
 * click, key or touch creates (or resumes) the context. Installed once per program run.
 */
export function unlockAudio(): void {
  if (unlockInstalled || typeof document === 'undefined') return
  unlockInstalled = true
  const gestures = ['click', 'keydown', 'touchstart'] as const
  const unlock = () => {
    for (const name of gestures) document.removeEventListener(name, unlock, true)
    try {
      const ctx = audioContext()
      if (ctx) resumeIfSuspended(ctx)
    } catch {
      // Audio stays unavailable; cues are silent.
    }
  }
  for (const name of gestures) document.addEventListener(name, unlock, true)
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState !== 'visible' || !context) return
    try {
      resumeIfSuspended(context)
    } catch {
      // As above.
    }
  })
}
