import { createDecipheriv, createHash, pbkdf2Sync } from "node:crypto";
import { describe, expect, it } from "vitest";
import {
  deriveSyncKey,
  IV_BYTES,
  openSyncRecord,
  PBKDF2_ITERATIONS,
  sealSyncPayload,
  SYNC_KEY_SALT,
  VAULT_ID_PREFIX,
  vaultIdFor,
  type SyncPayload,
} from "./syncCrypto";

const PHRASE = "atlas amber aurora beacon beryl bronze canyon cedar cipher cobalt comet coral";
const payload: SyncPayload = {
  bookmarks: [{ title: "Docs", url: "https://docs.example/", folder: "Favorites" }],
  openTabUrls: [{ title: "Ünïcode ✓", url: "https://example.com/" }],
  credentials: [{ id: "cred_1", domain: "example.com", secretPassword: 'p"w' }],
  diduzerSeconds: 42,
  syncedAt: "2026-12-13T12:00:00.000Z",
};

describe("sync keys", () => {
  it("uses a 29-character id prefix and a 35-character salt", () => {
    expect(VAULT_ID_PREFIX).toHaveLength(29);
    expect(VAULT_ID_PREFIX.endsWith(":")).toBe(true);
    expect(SYNC_KEY_SALT).toHaveLength(35);
    expect(PBKDF2_ITERATIONS).toBe(210_000);
  });

  it("vault id is SHA-256 of prefix and normalised phrase, stable for the phrase", async () => {
    const expected = createHash("sha256")
      .update(VAULT_ID_PREFIX + PHRASE, "utf8")
      .digest("hex");
    expect(await vaultIdFor(PHRASE)).toBe(expected);
    expect(await vaultIdFor(`  ${PHRASE.toUpperCase().replace(/ /g, "   ")} \n`)).toBe(expected);
    expect(await vaultIdFor(PHRASE.replace("coral", "cosmos"))).not.toBe(expected);
  });

  it("the key is not extractable", async () => {
    const key = await deriveSyncKey(PHRASE);
    expect(key.extractable).toBe(false);
    expect(key.algorithm).toMatchObject({ name: "AES-GCM", length: 256 });
  });
});

describe("sync envelope", () => {
  it("Node's PBKDF2 and AES-256-GCM open what the page sealed", async () => {
    const envelope = await sealSyncPayload(PHRASE, payload);
    expect(Object.keys(envelope)).toEqual(["vaultId", "ivBase64", "ciphertextBase64"]);
    const iv = Buffer.from(envelope.ivBase64, "base64");
    const sealed = Buffer.from(envelope.ciphertextBase64, "base64");
    expect(iv).toHaveLength(IV_BYTES);
    const key = pbkdf2Sync(PHRASE, SYNC_KEY_SALT, PBKDF2_ITERATIONS, 32, "sha256");
    const decipher = createDecipheriv("aes-256-gcm", key, iv);
    decipher.setAuthTag(sealed.subarray(sealed.length - 16));
    const plain = Buffer.concat([decipher.update(sealed.subarray(0, -16)), decipher.final()]);
    expect(JSON.parse(plain.toString("utf8"))).toEqual(payload);
  });

  it("round-trips, with a fresh IV each time", async () => {
    const a = await sealSyncPayload(PHRASE, payload);
    const b = await sealSyncPayload(PHRASE, payload);
    expect(a.ivBase64).not.toBe(b.ivBase64);
    expect(a.ciphertextBase64).not.toBe(b.ciphertextBase64);
    expect(await openSyncRecord(PHRASE, b)).toEqual(payload);
  });

  it("a wrong phrase or an altered record fails", async () => {
    const sealed = await sealSyncPayload(PHRASE, payload);
    await expect(openSyncRecord(PHRASE.replace("atlas", "amber"), sealed)).rejects.toThrow();
    const bytes = Buffer.from(sealed.ciphertextBase64, "base64");
    bytes[0] = bytes[0]! ^ 1;
    await expect(
      openSyncRecord(PHRASE, { ...sealed, ciphertextBase64: bytes.toString("base64") }),
    ).rejects.toThrow();
  });
});
