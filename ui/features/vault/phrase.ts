// The twelve-word sync phrase: one word of a 64-word list per random byte.
import SYNC_WORDS from "./syncWords.json";

export { SYNC_WORDS };

export const PHRASE_WORDS = 12;

/** One word per byte (the byte modulo 64 picks it), joined by single spaces. */
export function syncPhraseFromBytes(bytes: Uint8Array): string {
  return Array.from(bytes, (b) => SYNC_WORDS[b % SYNC_WORDS.length]).join(" ");
}

export const NO_SECURE_RANDOM =
  "This browser has no secure random source, so no sync phrase can be generated here.";

/**
 * A fresh phrase from the platform's secure random source. Without one it refuses: a phrase
 * that guards the vault's key is never drawn from a plain pseudo-random generator.
 */
export function generateSyncPhrase(): string {
  const source = globalThis.crypto;
  if (!source || typeof source.getRandomValues !== "function") throw new Error(NO_SECURE_RANDOM);
  return syncPhraseFromBytes(source.getRandomValues(new Uint8Array(PHRASE_WORDS)));
}

/** The phrase as keys are derived from it: trimmed, lower-case, single spaces. */
export function normalizePhrase(phrase: string): string {
  return phrase.trim().toLowerCase().split(/\s+/).filter(Boolean).join(" ");
}

/** Number of words in a phrase as typed. */
export function phraseWordCount(phrase: string): number {
  const p = normalizePhrase(phrase);
  return p === "" ? 0 : p.split(" ").length;
}
