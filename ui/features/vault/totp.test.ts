import { describe, expect, it } from "vitest";
import { base32Decode, totpCode } from "./totp";

// RFC 4648 section 6 encoder, only to write the RFC 6238 seeds as the vault stores them.
function base32(bytes: Uint8Array): string {
  const alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
  let bits = 0;
  let value = 0;
  let out = "";
  for (const b of bytes) {
    value = (value << 8) | b;
    bits += 8;
    while (bits >= 5) {
      out += alphabet[(value >>> (bits - 5)) & 31];
      bits -= 5;
    }
  }
  if (bits > 0) out += alphabet[(value << (5 - bits)) & 31];
  return out;
}

const ascii = (s: string) => new TextEncoder().encode(s);
// RFC 6238 appendix B: the seed of each hash is its key length of "1234567890" repeated.
const SEEDS = {
  SHA1: base32(ascii("12345678901234567890")),
  SHA256: base32(ascii("12345678901234567890123456789012")),
  SHA512: base32(ascii("1234567890".repeat(6) + "1234")),
};

// RFC 6238 appendix B test vectors (8 digits, 30 s).
const VECTORS: [number, string, string, string][] = [
  [59, "94287082", "46119246", "90693936"],
  [1111111109, "07081804", "68084774", "25091201"],
  [1111111111, "14050471", "67062674", "99943326"],
  [1234567890, "89005924", "91819424", "93441116"],
  [2000000000, "69279037", "90698825", "38618901"],
  [20000000000, "65353130", "77737706", "47863826"],
];

describe("totpCode", () => {
  it("knows the RFC 6238 seed in base32", () => {
    expect(SEEDS.SHA1).toBe("GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ");
    expect(base32Decode(SEEDS.SHA1)).toEqual(ascii("12345678901234567890"));
  });

  it.each(VECTORS)("RFC 6238 vectors at %i s", async (t, sha1, sha256, sha512) => {
    const ms = t * 1000;
    const uri = (secret: string, algorithm: string) =>
      `otpauth://totp/RFC:test?secret=${secret}&algorithm=${algorithm}&digits=8&period=30`;
    expect((await totpCode(uri(SEEDS.SHA1, "SHA1"), ms))?.code).toBe(sha1);
    expect((await totpCode(uri(SEEDS.SHA256, "SHA256"), ms))?.code).toBe(sha256);
    expect((await totpCode(uri(SEEDS.SHA512, "SHA512"), ms))?.code).toBe(sha512);
    expect((await totpCode(uri(SEEDS.SHA256, "SHA-256"), ms))?.code).toBe(sha256);
    expect((await totpCode(uri(SEEDS.SHA512, "sha-512"), ms))?.code).toBe(sha512);
  });

  it("a bare key: 6 digits, 30 s, SHA-1, spaces, dashes, padding and case ignored", async () => {
    const expected = { code: "287082", secondsRemaining: 1, period: 30 };
    expect(await totpCode(SEEDS.SHA1, 59_000)).toEqual(expected);
    const messy = SEEDS.SHA1.toLowerCase().replace(/(.{4})/g, "$1 - ") + "===";
    expect(await totpCode(messy, 59_999)).toEqual(expected);
  });

  it("reads digits and period from the URI and counts the seconds left", async () => {
    const uri = `otpauth://totp/Example:alice@example.com?secret=${SEEDS.SHA1}&issuer=Example&digits=7&period=60`;
    const r = await totpCode(uri, 1111111109_000);
    // floor(1111111109 / 60) = 18518518, 1111111109 mod 60 = 29.
    expect(r).toEqual({ code: expect.stringMatching(/^\d{7}$/), secondsRemaining: 31, period: 60 });
    expect(Object.keys(r!)).toEqual(["code", "secondsRemaining", "period"]);
  });

  it("at the first second of a step the whole period remains", async () => {
    expect((await totpCode(SEEDS.SHA1, 60_000))?.secondsRemaining).toBe(30);
  });

  it.each([
    ["a bare key shorter than 8 characters", "GEZDGNB"],
    ["a letter outside the base32 alphabet", "GEZDGNBVGY3TQOJ1"],
    ["a URI without a secret", "otpauth://totp/x?issuer=y"],
    ["a URI whose key decodes to nothing", "otpauth://totp/x?secret=A"],
    ["a URI with a bad letter", "otpauth://totp/x?secret=GEZDGNBV8Y3TQOJQ"],
    ["empty text", ""],
  ])("%s gives null", async (_why, secret) => {
    expect(await totpCode(secret, 59_000)).toBeNull();
  });
});
