// The dock's synthesizer: three sound graphs on the Web Audio API, one playing at a time.

export type SoundId = "brown" | "gamma" | "calm";

export const SOUNDS: readonly { id: SoundId; label: string }[] = [
  { id: "brown", label: "🏜️ Sahara Deep Brown Noise" },
  { id: "gamma", label: "🧠 40 Hz Gamma Focus Binaural" },
  { id: "calm", label: "✨ 528 Hz Harmonic Calm" },
];

/** The part of AudioContext the graphs use (a test can pass a recording stand-in). */
export type AudioLike = Pick<
  AudioContext,
  | "sampleRate"
  | "destination"
  | "createBuffer"
  | "createBufferSource"
  | "createBiquadFilter"
  | "createGain"
  | "createOscillator"
  | "createStereoPanner"
>;

/** Four seconds of brown noise: each sample leaks towards a random walk, then is amplified. */
export function brownNoise(length: number, random: () => number = Math.random): Float32Array {
  const out = new Float32Array(length);
  let last = 0;
  for (let i = 0; i < length; i++) {
    const white = random() * 2 - 1;
    last = (last + 0.02 * white) / 1.02;
    out[i] = last * 2.2;
  }
  return out;
}

/** Builds and starts one sound; returns the function that stops it. */
export function playSound(ctx: AudioLike, id: SoundId): () => void {
  const gain = ctx.createGain();
  gain.connect(ctx.destination);
  const sources: AudioScheduledSourceNode[] = [];
  if (id === "brown") {
    const length = 4 * ctx.sampleRate;
    const buffer = ctx.createBuffer(1, length, ctx.sampleRate);
    buffer.getChannelData(0).set(brownNoise(length));
    const source = ctx.createBufferSource();
    source.buffer = buffer;
    source.loop = true;
    const filter = ctx.createBiquadFilter();
    filter.type = "lowpass";
    filter.frequency.value = 380;
    gain.gain.value = 0.22;
    source.connect(filter);
    filter.connect(gain);
    sources.push(source);
  } else if (id === "gamma") {
    gain.gain.value = 0.08;
    for (const [frequency, pan] of [
      [200, -0.85],
      [240, 0.85],
    ] as const) {
      const osc = ctx.createOscillator();
      osc.frequency.value = frequency;
      const panner = ctx.createStereoPanner();
      panner.pan.value = pan;
      osc.connect(panner);
      panner.connect(gain);
      sources.push(osc);
    }
  } else {
    gain.gain.value = 0.06;
    for (const frequency of [264, 528]) {
      const osc = ctx.createOscillator();
      osc.type = "sine";
      osc.frequency.value = frequency;
      osc.connect(gain);
      sources.push(osc);
    }
  }
  for (const s of sources) s.start();
  return () => {
    for (const s of sources) {
      try {
        s.stop();
      } catch {
        // already stopped
      }
      s.disconnect();
    }
    gain.disconnect();
  };
}

/** One sound at a time: choosing the playing one stops it, choosing another replaces it. */
export class Synthesizer {
  private stopCurrent: (() => void) | null = null;
  playing: SoundId | null = null;

  constructor(private readonly context: () => AudioLike | null) {}

  choose(id: SoundId): SoundId | null {
    const wasPlaying = this.playing;
    this.stop();
    if (wasPlaying === id) return null;
    const ctx = this.context();
    if (!ctx) return null;
    this.stopCurrent = playSound(ctx, id);
    this.playing = id;
    return id;
  }

  stop(): void {
    this.stopCurrent?.();
    this.stopCurrent = null;
    this.playing = null;
  }
}
