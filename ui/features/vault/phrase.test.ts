import { describe, expect, it, vi } from "vitest";
import {
  generateSyncPhrase,
  NO_SECURE_RANDOM,
  normalizePhrase,
  phraseWordCount,
  SYNC_WORDS,
  syncPhraseFromBytes,
} from "./phrase";

describe("sync phrase", () => {
  it("has 64 distinct words, atlas first and zenith last", () => {
    expect(SYNC_WORDS).toHaveLength(64);
    expect(new Set(SYNC_WORDS).size).toBe(64);
    expect([SYNC_WORDS[0], SYNC_WORDS[63]]).toEqual(["atlas", "zenith"]);
  });

  it.each<[number[], string]>([
    [[0, 1, 63], "atlas amber zenith"],
    [[64, 255, 128, 191], "atlas zenith atlas zenith"],
    [[], ""],
  ])("bytes %j give %j", (bytes, phrase) => {
    expect(syncPhraseFromBytes(new Uint8Array(bytes))).toBe(phrase);
  });

  it("generates twelve words from the secure source", () => {
    const spy = vi.spyOn(globalThis.crypto, "getRandomValues");
    const phrase = generateSyncPhrase();
    expect(phrase.split(" ")).toHaveLength(12);
    expect(phrase.split(" ").every((w) => SYNC_WORDS.includes(w))).toBe(true);
    expect(spy).toHaveBeenCalledTimes(1);
    spy.mockRestore();
  });

  it("refuses instead of falling back to a plain pseudo-random generator", () => {
    const random = vi.spyOn(Math, "random");
    vi.stubGlobal("crypto", undefined);
    try {
      expect(() => generateSyncPhrase()).toThrow(NO_SECURE_RANDOM);
    } finally {
      vi.unstubAllGlobals();
    }
    expect(random).not.toHaveBeenCalled();
  });

  it("normalises white space and case", () => {
    expect(normalizePhrase("  Atlas\tAMBER \n zenith ")).toBe("atlas amber zenith");
    expect(phraseWordCount("  a  b c ")).toBe(3);
    expect(phraseWordCount("   ")).toBe(0);
  });
});
