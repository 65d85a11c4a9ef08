// Saved logins at rest: AES-256-GCM ciphertext in local storage under a key that cannot leave
// the browser (a non-extractable Web Crypto key kept in IndexedDB). Whoever reads the profile's
// local storage alone learns nothing; deleting the key makes the stored list unreadable.
import type { Credential } from "./credential";
import { openJson, sealJson, type SealedRecord } from "./syncCrypto";

export const CREDENTIALS_KEY = "tovren_encrypted_creds_v31";
const FORMAT = "aes-256-gcm/v1";

/** Where the storage key lives between page loads. */
export interface KeyKeeper {
  get(): Promise<CryptoKey | null>;
  put(key: CryptoKey): Promise<void>;
  remove(): Promise<void>;
}

export interface CredentialStorage {
  /** The stored list; a plain list left by an earlier build is rewritten encrypted. */
  load(): Promise<Credential[]>;
  /** Encrypts and stores the list; false when it could not (nothing plain is ever written). */
  save(list: readonly Credential[]): Promise<boolean>;
  /** Deletes the key and the stored list (the emergency wipe and the duress flow). */
  forget(): Promise<void>;
}

interface StoredEnvelope extends SealedRecord {
  format: string;
}

const isRecord = (v: unknown): v is Record<string, unknown> =>
  typeof v === "object" && v !== null && !Array.isArray(v);

const isCredential = (v: unknown): v is Credential =>
  isRecord(v) && typeof v.id === "string" && typeof v.domain === "string";

const isEnvelope = (v: unknown): v is StoredEnvelope =>
  isRecord(v) &&
  v.format === FORMAT &&
  typeof v.ivBase64 === "string" &&
  typeof v.ciphertextBase64 === "string";

function read(storage: Storage | null): string | null {
  try {
    return storage?.getItem(CREDENTIALS_KEY) ?? null;
  } catch {
    return null;
  }
}

function write(storage: Storage | null, value: string | null): void {
  try {
    if (value === null) storage?.removeItem(CREDENTIALS_KEY);
    else storage?.setItem(CREDENTIALS_KEY, value);
  } catch {
    // a refused write leaves the list in memory only
  }
}

export function createCredentialStorage(
  keeper: KeyKeeper,
  storage: () => Storage | null,
): CredentialStorage {
  let key: Promise<CryptoKey | null> | null = null;
  // Writes run one after another, so the last list saved is the one stored.
  let queue: Promise<unknown> = Promise.resolve();

  const existingKey = () => (key ??= keeper.get().catch(() => null));

  async function keyForWriting(): Promise<CryptoKey> {
    const found = await existingKey();
    if (found) return found;
    const fresh = await globalThis.crypto.subtle.generateKey(
      { name: "AES-GCM", length: 256 },
      false,
      ["encrypt", "decrypt"],
    );
    key = Promise.resolve(fresh);
    await keeper.put(fresh).catch(() => undefined);
    return fresh;
  }

  async function seal(list: readonly Credential[]): Promise<boolean> {
    try {
      const sealed = await sealJson(await keyForWriting(), list);
      const envelope: StoredEnvelope = { format: FORMAT, ...sealed };
      write(storage(), JSON.stringify(envelope));
      return true;
    } catch {
      return false;
    }
  }

  const save = (list: readonly Credential[]): Promise<boolean> => {
    const copy = [...list];
    const run = queue.then(() => seal(copy));
    queue = run;
    return run;
  };

  async function load(): Promise<Credential[]> {
    await queue;
    const raw = read(storage());
    if (raw === null) return [];
    let value: unknown;
    try {
      value = JSON.parse(raw);
    } catch {
      return [];
    }
    if (Array.isArray(value)) {
      // A plain list from an earlier build or another writer: take it and encrypt it in place.
      const list = value.filter(isCredential);
      await save(list);
      return list;
    }
    if (!isEnvelope(value)) return [];
    try {
      const k = await existingKey();
      if (!k) return [];
      const list = await openJson(k, value);
      return Array.isArray(list) ? list.filter(isCredential) : [];
    } catch {
      return [];
    }
  }

  async function forget(): Promise<void> {
    await queue.catch(() => undefined);
    key = Promise.resolve(null);
    write(storage(), null);
    await keeper.remove().catch(() => undefined);
    key = null;
  }

  return { load, save, forget };
}

// ---- The key in IndexedDB ------------------------------------------------------------------

const DB_NAME = "tovren-vault";
const STORE = "keys";
const KEY_ID = "credentials";

function request<T>(r: IDBRequest<T>): Promise<T> {
  return new Promise((resolve, reject) => {
    r.onsuccess = () => resolve(r.result);
    r.onerror = () => reject(r.error ?? new Error("IndexedDB request failed"));
  });
}

function openDb(): Promise<IDBDatabase> {
  if (typeof indexedDB === "undefined") return Promise.reject(new Error("no IndexedDB"));
  const open = indexedDB.open(DB_NAME, 1);
  open.onupgradeneeded = () => {
    if (!open.result.objectStoreNames.contains(STORE)) open.result.createObjectStore(STORE);
  };
  return request(open);
}

async function withStore<T>(
  mode: IDBTransactionMode,
  fn: (store: IDBObjectStore) => IDBRequest<T>,
): Promise<T> {
  const db = await openDb();
  try {
    const tx = db.transaction(STORE, mode);
    const done = new Promise<void>((resolve, reject) => {
      tx.oncomplete = () => resolve();
      tx.onerror = () => reject(tx.error ?? new Error("IndexedDB transaction failed"));
      tx.onabort = () => reject(tx.error ?? new Error("IndexedDB transaction aborted"));
    });
    const result = await request(fn(tx.objectStore(STORE)));
    await done;
    return result;
  } finally {
    db.close();
  }
}

/** The key kept as a structured-cloned CryptoKey: the browser stores it, script never sees its bytes. */
export const indexedDbKeyKeeper: KeyKeeper = {
  async get() {
    const v = await withStore<unknown>("readonly", (s) => s.get(KEY_ID));
    return v instanceof CryptoKey ? v : null;
  },
  async put(key) {
    await withStore("readwrite", (s) => s.put(key, KEY_ID));
  },
  async remove() {
    await withStore("readwrite", (s) => s.delete(KEY_ID));
  },
};

function localStorageOrNull(): Storage | null {
  try {
    return window.localStorage;
  } catch {
    return null;
  }
}

/** The page's credential storage. */
export const credentialStorage: CredentialStorage = createCredentialStorage(
  indexedDbKeyKeeper,
  localStorageOrNull,
);
