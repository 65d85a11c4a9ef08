// End-to-end encryption of the sync vault: the phrase never leaves the machine; the cloud sees a
// vault id (a hash of the phrase) and AES-256-GCM ciphertext under a key derived from it.
import { base64ToBytes, bytesToBase64 } from "./base64";
import { normalizePhrase } from "./phrase";

/** Hashed in front of the phrase for the vault id (29 ASCII characters). */
export const VAULT_ID_PREFIX = "tovren-zuvezadevozuz-sync-v1:";
/** PBKDF2 salt of the sync key (35 ASCII characters). */
export const SYNC_KEY_SALT = "tovren-keelstone-sync-vault-salt-v1";
export const PBKDF2_ITERATIONS = 210_000;
export const IV_BYTES = 12;

export const NO_SUBTLE_CRYPTO = "WebCrypto SubtleCrypto requires a secure origin context.";

/** What is encrypted: everything a second device needs to pick up where this one is. */
export interface SyncPayload {
  bookmarks: unknown[];
  openTabUrls: { title: string; url: string }[];
  credentials: unknown[];
  diduzerSeconds: number;
  syncedAt: string;
}

export interface SealedRecord {
  ivBase64: string;
  ciphertextBase64: string;
}

/** What leaves the machine. */
export interface SyncEnvelope extends SealedRecord {
  vaultId: string;
}

export function subtleCrypto(): SubtleCrypto {
  const subtle = globalThis.crypto?.subtle;
  if (!subtle) throw new Error(NO_SUBTLE_CRYPTO);
  return subtle;
}

function randomIv(): Uint8Array<ArrayBuffer> {
  const source = globalThis.crypto;
  if (!source?.getRandomValues) throw new Error(NO_SUBTLE_CRYPTO);
  return source.getRandomValues(new Uint8Array(IV_BYTES));
}

const utf8 = (text: string) => new TextEncoder().encode(text);

function hex(bytes: ArrayBuffer): string {
  return Array.from(new Uint8Array(bytes), (b) => b.toString(16).padStart(2, "0")).join("");
}

/** SHA-256 of the prefix and the normalised phrase, 64 lower-case hex digits. */
export async function vaultIdFor(phrase: string): Promise<string> {
  return hex(
    await subtleCrypto().digest("SHA-256", utf8(VAULT_ID_PREFIX + normalizePhrase(phrase))),
  );
}

/** PBKDF2-HMAC-SHA-256 (210,000 iterations) over the normalised phrase: a non-extractable AES-GCM key. */
export async function deriveSyncKey(phrase: string): Promise<CryptoKey> {
  const subtle = subtleCrypto();
  const material = await subtle.importKey("raw", utf8(normalizePhrase(phrase)), "PBKDF2", false, [
    "deriveKey",
  ]);
  return subtle.deriveKey(
    { name: "PBKDF2", hash: "SHA-256", salt: utf8(SYNC_KEY_SALT), iterations: PBKDF2_ITERATIONS },
    material,
    { name: "AES-GCM", length: 256 },
    false,
    ["encrypt", "decrypt"],
  );
}

/** AES-GCM with a fresh 12-byte IV; the ciphertext carries its 16-byte tag at the end. */
export async function sealJson(key: CryptoKey, value: unknown): Promise<SealedRecord> {
  const iv = randomIv();
  const ciphertext = await subtleCrypto().encrypt(
    { name: "AES-GCM", iv },
    key,
    utf8(JSON.stringify(value)),
  );
  return {
    ivBase64: bytesToBase64(iv),
    ciphertextBase64: bytesToBase64(new Uint8Array(ciphertext)),
  };
}

/** Throws when the key is wrong, the record was altered or the plaintext is not JSON. */
export async function openJson(key: CryptoKey, record: SealedRecord): Promise<unknown> {
  const plaintext = await subtleCrypto().decrypt(
    { name: "AES-GCM", iv: base64ToBytes(record.ivBase64) },
    key,
    base64ToBytes(record.ciphertextBase64),
  );
  return JSON.parse(new TextDecoder("utf-8", { fatal: true }).decode(plaintext)) as unknown;
}

/** The envelope uploaded for a phrase. */
export async function sealSyncPayload(phrase: string, payload: SyncPayload): Promise<SyncEnvelope> {
  const [vaultId, key] = await Promise.all([vaultIdFor(phrase), deriveSyncKey(phrase)]);
  return { vaultId, ...(await sealJson(key, payload)) };
}

/** A downloaded record opened with the phrase; throws when the phrase does not fit. */
export async function openSyncRecord(phrase: string, record: SealedRecord): Promise<SyncPayload> {
  const value = await openJson(await deriveSyncKey(phrase), record);
  if (typeof value !== "object" || value === null || Array.isArray(value)) {
    throw new Error("not a sync payload");
  }
  const v = value as Record<string, unknown>;
  const list = (x: unknown) => (Array.isArray(x) ? x : []);
  return {
    bookmarks: list(v.bookmarks),
    openTabUrls: list(v.openTabUrls).filter(
      (t): t is { title: string; url: string } =>
        typeof t === "object" && t !== null && typeof (t as { url?: unknown }).url === "string",
    ),
    credentials: list(v.credentials),
    diduzerSeconds: typeof v.diduzerSeconds === "number" ? v.diduzerSeconds : 0,
    syncedAt: typeof v.syncedAt === "string" ? v.syncedAt : "",
  };
}
