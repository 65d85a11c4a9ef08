import { describe, expect, it } from "vitest";
import { formatTimer, initialTimer, timerReducer, type TimerAction } from "./model";
import { brownNoise, Synthesizer, type AudioLike } from "./sounds";

describe("focus timer", () => {
  it("counts down while running and stops at 0:00, never below", () => {
    let s = timerReducer(initialTimer(), "toggle");
    for (let i = 0; i < 1600; i++) s = timerReducer(s, "tick");
    expect(s).toEqual({ remaining: 0, running: false });
    expect(formatTimer(s.remaining)).toBe("0:00");
    expect(timerReducer(s, "toggle").running).toBe(false);
  });

  it.each<[TimerAction[], string, boolean]>([
    [[], "25:00", false],
    [["toggle", "tick", "tick"], "24:58", true],
    [["toggle", "tick", "toggle", "tick"], "24:59", false],
    [["toggle", "tick", "reset"], "25:00", false],
  ])("%j → %s", (actions, shown, running) => {
    const s = actions.reduce(timerReducer, initialTimer());
    expect(formatTimer(s.remaining)).toBe(shown);
    expect(s.running).toBe(running);
  });
});

// A recording stand-in for the Web Audio graph.
function fakeAudio() {
  const started: string[] = [];
  const stopped: string[] = [];
  const node = (kind: string) => {
    const n = {
      kind,
      connect: () => n,
      disconnect: () => {},
      frequency: { value: 0 },
      gain: { value: 0 },
      pan: { value: 0 },
      start: () => started.push(`${kind}@${n.frequency.value}`),
      stop: () => stopped.push(`${kind}@${n.frequency.value}`),
    } as Record<string, unknown> & { frequency: { value: number } };
    return n;
  };
  const ctx = {
    sampleRate: 8000,
    destination: node("destination"),
    createGain: () => node("gain"),
    createOscillator: () => node("osc"),
    createStereoPanner: () => node("pan"),
    createBiquadFilter: () => node("filter"),
    createBufferSource: () => node("buffer"),
    createBuffer: (_c: number, length: number) => ({
      getChannelData: () => new Float32Array(length),
    }),
  } as unknown as AudioLike;
  return { ctx, started, stopped };
}

describe("synthesizer", () => {
  it("plays one sound at a time: a second one stops the first, the same one stops itself", () => {
    const audio = fakeAudio();
    const synth = new Synthesizer(() => audio.ctx);
    synth.choose("gamma");
    expect(audio.started).toEqual(["osc@200", "osc@240"]);
    synth.choose("calm");
    expect(audio.stopped).toEqual(["osc@200", "osc@240"]);
    expect(audio.started.slice(2)).toEqual(["osc@264", "osc@528"]);
    expect(synth.choose("calm")).toBeNull();
    expect(synth.playing).toBeNull();
    expect(audio.stopped).toHaveLength(4);
  });

  it("makes brown noise with the leaky walk and its gain", () => {
    const samples = brownNoise(3, () => 1);
    const first = (0 + 0.02) / 1.02;
    const second = (first + 0.02) / 1.02;
    expect(samples[0]).toBeCloseTo(first * 2.2, 6);
    expect(samples[1]).toBeCloseTo(second * 2.2, 6);
  });
});
