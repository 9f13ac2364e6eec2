// A stand-in for the page's AudioContext in Node, where there is no audio output: it records
// the nodes a cue builds and the automation of their parameters, and throws where the real
// one throws (an exponential ramp to zero or below), so faulty cues fail here too.

export type ParamEvent = [kind: 'set' | 'linear' | 'exponential', value: number, time: number]

export class RecordingParam {
  value = 0
  readonly events: ParamEvent[] = []

  setValueAtTime(value: number, time: number): this {
    this.events.push(['set', value, time])
    return this
  }

  linearRampToValueAtTime(value: number, time: number): this {
    if (!Number.isFinite(value)) throw new TypeError('non-finite value')
    this.events.push(['linear', value, time])
    return this
  }

  exponentialRampToValueAtTime(value: number, time: number): this {
    if (!(value > 0) && !(value < 0)) throw new RangeError('exponential ramp to zero')
    this.events.push(['exponential', value, time])
    return this
  }
}

export class RecordingNode {
  readonly connections: RecordingNode[] = []

  constructor(readonly kind: string) {}

  connect(target: RecordingNode): RecordingNode {
    this.connections.push(target)
    return target
  }
}

export class RecordingOscillator extends RecordingNode {
  type = 'sine'
  readonly frequency = new RecordingParam()
  startedAt: number | null = null
  stoppedAt: number | null = null

  constructor() {
    super('oscillator')
  }

  start(time: number): void {
    this.startedAt = time
  }

  stop(time: number): void {
    this.stoppedAt = time
  }
}

export class RecordingGain extends RecordingNode {
  readonly gain = new RecordingParam()

  constructor() {
    super('gain')
  }
}

export class RecordingFilter extends RecordingNode {
  type = 'lowpass'
  readonly Q = new RecordingParam()
  readonly frequency = new RecordingParam()

  constructor() {
    super('filter')
  }
}

export class RecordingCompressor extends RecordingNode {
  readonly threshold = new RecordingParam()
  readonly knee = new RecordingParam()
  readonly ratio = new RecordingParam()
  readonly attack = new RecordingParam()
  readonly release = new RecordingParam()

  constructor() {
    super('compressor')
  }
}

export class RecordingAudioContext {
  static readonly instances: RecordingAudioContext[] = []

  state: 'suspended' | 'running' = 'suspended'
  currentTime = 0
  resumeCalls = 0
  readonly destination = new RecordingNode('destination')
  readonly created: RecordingNode[] = []

  constructor() {
    RecordingAudioContext.instances.push(this)
  }

  resume(): Promise<void> {
    this.resumeCalls += 1
    this.state = 'running'
    return Promise.resolve()
  }

  private record<T extends RecordingNode>(node: T): T {
    this.created.push(node)
    return node
  }

  createOscillator(): RecordingOscillator {
    return this.record(new RecordingOscillator())
  }

  createGain(): RecordingGain {
    return this.record(new RecordingGain())
  }

  createBiquadFilter(): RecordingFilter {
    return this.record(new RecordingFilter())
  }

  createDynamicsCompressor(): RecordingCompressor {
    return this.record(new RecordingCompressor())
  }

  /** Oscillators created since the last `forget()`. */
  oscillators(): RecordingOscillator[] {
    return this.created.filter((node): node is RecordingOscillator => node instanceof RecordingOscillator)
  }

  forget(): void {
    this.created.splice(0)
  }
}

/** Installs the stand-in as the page's AudioContext; answers the function that removes it. */
export function installRecordingAudio(): () => void {
  const scope = globalThis as { AudioContext?: unknown }
  const previous = scope.AudioContext
  scope.AudioContext = RecordingAudioContext
  return () => {
    scope.AudioContext = previous
  }
}
