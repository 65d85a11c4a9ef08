// One-time codes: TOTP (RFC 6238) over HOTP (RFC 4226), keys in base32 (RFC 4648).
// https://www.rfc-editor.org/rfc/rfc6238#section-4

export interface TotpCode {
  /** The code, zero-padded to its number of digits. */
  code: string;
  secondsRemaining: number;
  period: number;
}

type TotpHash = "SHA-1" | "SHA-256" | "SHA-512";

interface TotpParams {
  key: Uint8Array;
  digits: number;
  period: number;
  hash: TotpHash;
}

const BASE32 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";

/** Upper-cases and drops the blanks, dashes and padding people paste along with a key. */
function cleanSecret(text: string): string {
  return text.toUpperCase().replace(/[\s=-]/g, "");
}

/** RFC 4648 section 6; null for a character outside the alphabet. Trailing bits are dropped. */
export function base32Decode(text: string): Uint8Array | null {
  const out: number[] = [];
  let buffer = 0;
  let bits = 0;
  for (const c of text) {
    const v = BASE32.indexOf(c);
    if (v < 0) return null;
    buffer = ((buffer << 5) | v) & 0xffff;
    bits += 5;
    if (bits >= 8) {
      bits -= 8;
      out.push((buffer >> bits) & 0xff);
    }
  }
  return new Uint8Array(out);
}

function hashOf(name: string | null): TotpHash {
  switch ((name ?? "").toUpperCase()) {
    case "SHA256":
    case "SHA-256":
      return "SHA-256";
    case "SHA512":
    case "SHA-512":
      return "SHA-512";
    default:
      return "SHA-1";
  }
}

function positiveInt(text: string | null, fallback: number, max: number): number {
  if (text === null || !/^\s*\d+\s*$/.test(text)) return fallback;
  const n = Number(text);
  return n >= 1 && n <= max ? n : fallback;
}

/** What a login's one-time secret says: an otpauth:// URI or a bare base32 key. */
export function parseTotpSecret(secret: string): TotpParams | null {
  const text = secret.trim();
  let keyText: string;
  let digits = 6;
  let period = 30;
  let hash: TotpHash = "SHA-1";
  if (/^otpauth:\/\//i.test(text)) {
    let params: URLSearchParams;
    try {
      params = new URL(text).searchParams;
    } catch {
      return null;
    }
    keyText = cleanSecret(params.get("secret") ?? "");
    digits = positiveInt(params.get("digits"), 6, 10);
    period = positiveInt(params.get("period"), 30, 86_400);
    hash = hashOf(params.get("algorithm"));
  } else {
    keyText = cleanSecret(text);
    if (keyText.length < 8) return null;
  }
  const key = base32Decode(keyText);
  if (!key || key.length === 0) return null;
  return { key, digits, period, hash };
}

/** HOTP value (RFC 4226 section 5.3) for a counter, with the given digits. */
export async function hotp(
  key: Uint8Array,
  counter: number,
  digits: number,
  hash: TotpHash = "SHA-1",
): Promise<string> {
  const message = new Uint8Array(8);
  new DataView(message.buffer).setBigUint64(0, BigInt.asUintN(64, BigInt(counter)));
  const hmacKey = await crypto.subtle.importKey(
    "raw",
    key as Uint8Array<ArrayBuffer>,
    { name: "HMAC", hash },
    false,
    ["sign"],
  );
  const mac = new Uint8Array(await crypto.subtle.sign("HMAC", hmacKey, message));
  // Dynamic truncation: the low nibble of the last byte picks four bytes.
  const offset = mac[mac.length - 1]! & 0x0f;
  const binary =
    ((mac[offset]! & 0x7f) << 24) |
    (mac[offset + 1]! << 16) |
    (mac[offset + 2]! << 8) |
    mac[offset + 3]!;
  return String(binary % 10 ** digits).padStart(digits, "0");
}

/** The code valid at `nowMs` for a login's secret; null when the secret cannot be decoded. */
export async function totpCode(
  secret: string,
  nowMs: number = Date.now(),
): Promise<TotpCode | null> {
  const params = typeof secret === "string" ? parseTotpSecret(secret) : null;
  if (!params) return null;
  const seconds = Math.floor(nowMs / 1000);
  const counter = Math.floor(seconds / params.period);
  const code = await hotp(params.key, counter, params.digits, params.hash);
  return {
    code,
    secondsRemaining: params.period - (seconds % params.period),
    period: params.period,
  };
}
