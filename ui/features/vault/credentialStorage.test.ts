import { describe, expect, it } from "vitest";
import { createCredentialStorage, CREDENTIALS_KEY, type KeyKeeper } from "./credentialStorage";
import type { Credential } from "./credential";

function memoryStorage(): Storage {
  const m = new Map<string, string>();
  return {
    getItem: (k: string) => m.get(k) ?? null,
    setItem: (k: string, v: string) => void m.set(k, String(v)),
    removeItem: (k: string) => void m.delete(k),
    clear: () => m.clear(),
    key: (i: number) => [...m.keys()][i] ?? null,
    get length() {
      return m.size;
    },
  };
}

function memoryKeeper(): KeyKeeper & { key: CryptoKey | null } {
  return {
    key: null,
    async get() {
      return this.key;
    },
    async put(k) {
      this.key = k;
    },
    async remove() {
      this.key = null;
    },
  };
}

const cred = (id: string, secretPassword: string): Credential => ({
  id,
  domain: "example.com",
  username: "alice",
  secretPassword,
  passkeyBound: false,
  updatedAt: "2026-12-13",
});

const SECRET = "correct horse battery staple";

describe("credential storage", () => {
  it("stores only ciphertext, under a non-extractable key, and reads it back", async () => {
    const storage = memoryStorage();
    const keeper = memoryKeeper();
    const store = createCredentialStorage(keeper, () => storage);
    expect(await store.save([cred("a", SECRET)])).toBe(true);
    const raw = storage.getItem(CREDENTIALS_KEY)!;
    expect(raw).not.toContain(SECRET);
    expect(raw).not.toContain("example.com");
    expect(JSON.parse(raw)).toMatchObject({ format: "aes-256-gcm/v1" });
    expect(keeper.key?.extractable).toBe(false);
    // A second page load: a new storage object over the same key and local storage.
    const reloaded = createCredentialStorage(keeper, () => storage);
    expect(await reloaded.load()).toEqual([cred("a", SECRET)]);
  });

  it("rewrites a plain list encrypted the first time it is read", async () => {
    const storage = memoryStorage();
    const keeper = memoryKeeper();
    storage.setItem(CREDENTIALS_KEY, JSON.stringify([cred("a", SECRET), { junk: true }]));
    const store = createCredentialStorage(keeper, () => storage);
    expect(await store.load()).toEqual([cred("a", SECRET)]);
    expect(storage.getItem(CREDENTIALS_KEY)).not.toContain(SECRET);
    expect(await createCredentialStorage(keeper, () => storage).load()).toEqual([
      cred("a", SECRET),
    ]);
  });

  it("forget deletes the key and the list; ciphertext without its key reads as empty", async () => {
    const storage = memoryStorage();
    const keeper = memoryKeeper();
    const store = createCredentialStorage(keeper, () => storage);
    await store.save([cred("a", SECRET)]);
    const ciphertext = storage.getItem(CREDENTIALS_KEY)!;
    await store.forget();
    expect(keeper.key).toBeNull();
    expect(storage.getItem(CREDENTIALS_KEY)).toBeNull();
    // Someone put the old ciphertext back: without the key it is unreadable.
    storage.setItem(CREDENTIALS_KEY, ciphertext);
    expect(await createCredentialStorage(keeper, () => storage).load()).toEqual([]);
    // A later save makes a new key.
    await store.save([cred("b", "x")]);
    expect(keeper.key).not.toBeNull();
    expect(await createCredentialStorage(keeper, () => storage).load()).toEqual([cred("b", "x")]);
  });

  it("saves in order: the last list saved is the one stored", async () => {
    const storage = memoryStorage();
    const keeper = memoryKeeper();
    const store = createCredentialStorage(keeper, () => storage);
    void store.save([cred("1", "a")]);
    void store.save([cred("2", "b")]);
    await store.save([cred("3", "c")]);
    expect(await createCredentialStorage(keeper, () => storage).load()).toEqual([cred("3", "c")]);
  });

  it.each([
    ["nothing stored", null],
    ["not JSON", "{oops"],
    ["an unknown record", JSON.stringify({ format: "other" })],
    [
      "an altered envelope",
      JSON.stringify({
        format: "aes-256-gcm/v1",
        ivBase64: "AAAAAAAAAAAAAAAA",
        ciphertextBase64: "AAAA",
      }),
    ],
  ])("%s reads as an empty list", async (_why, raw) => {
    const storage = memoryStorage();
    if (raw !== null) storage.setItem(CREDENTIALS_KEY, raw);
    const keeper = memoryKeeper();
    keeper.key = await crypto.subtle.generateKey({ name: "AES-GCM", length: 256 }, false, [
      "encrypt",
      "decrypt",
    ]);
    expect(await createCredentialStorage(keeper, () => storage).load()).toEqual([]);
  });

  it("writes nothing at all when encryption is unavailable", async () => {
    const storage = memoryStorage();
    const keeper = memoryKeeper();
    keeper.get = async () => {
      throw new Error("no IndexedDB");
    };
    const store = createCredentialStorage(keeper, () => storage);
    const subtle = crypto.subtle;
    Object.defineProperty(globalThis.crypto, "subtle", { value: undefined, configurable: true });
    try {
      expect(await store.save([cred("a", SECRET)])).toBe(false);
    } finally {
      Object.defineProperty(globalThis.crypto, "subtle", { value: subtle, configurable: true });
    }
    expect(storage.getItem(CREDENTIALS_KEY)).toBeNull();
  });
});
