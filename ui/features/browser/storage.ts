// What the browser page keeps in the webview's local and session storage, and the two ways of
// destroying it (the emergency wipe and the duress flow). Storage errors are ignored: a page
// without storage starts with empty lists.
import type { Bookmark } from "./model";
import { readSiteList } from "./siteShield";

export const KEYS = {
  bookmarks: "tovren_bookmarks_v31",
  credentials: "tovren_encrypted_creds_v31",
  customAgents: "tovren_custom_agents",
  ledger: "tovren_diduzer_ledger_v31",
  authToken: "tovren_auth_token",
  enclaveKey: "vesk_enclave_master_key",
  searchHistory: "tovren_search_history",
  duressCode: "tovren_duress_code_v1",
  strippedParams: "tovren_shield_stripped_v4",
  duressActive: "vesk_covert_duress_active",
  syncPhrase: "tovren_zuvezadevozuz_phrase_mem",
  shieldOffSites: "tovren_shield_off_sites_v1",
} as const;

/**
 * The duress code a fresh profile starts with. Typing it into the address field (or the shield
 * dialog's duress field) destroys the session and shows a decoy; it can be changed there.
 */
export const DEFAULT_DURESS_CODE = "7391";

/** Saved login (the vault owns its meaning; the page keeps and wipes the list). */
export interface SavedCredential {
  id: string;
  domain: string;
  username: string;
  secretPassword: string;
  totpSecret?: string;
  passkeyBound: boolean;
  updatedAt: string;
}

function local(): Storage | null {
  try {
    return window.localStorage;
  } catch {
    return null;
  }
}

function session(): Storage | null {
  try {
    return window.sessionStorage;
  } catch {
    return null;
  }
}

function readJsonList<T>(key: string, keep: (v: unknown) => v is T): T[] {
  try {
    const v: unknown = JSON.parse(local()?.getItem(key) ?? "[]");
    return Array.isArray(v) ? v.filter(keep) : [];
  } catch {
    return [];
  }
}

function write(store: Storage | null, key: string, value: string): void {
  try {
    store?.setItem(key, value);
  } catch {
    // full or refused: the list lives on in memory
  }
}

function remove(store: Storage | null, keys: readonly string[]): void {
  for (const k of keys) {
    try {
      store?.removeItem(k);
    } catch {
      // nothing to do
    }
  }
}

function clear(store: Storage | null): void {
  try {
    store?.clear();
  } catch {
    // nothing to do
  }
}

const isRecord = (v: unknown): v is Record<string, unknown> =>
  typeof v === "object" && v !== null && !Array.isArray(v);

const isBookmark = (v: unknown): v is Bookmark =>
  isRecord(v) && typeof v.url === "string" && typeof v.title === "string";

const isCredential = (v: unknown): v is SavedCredential =>
  isRecord(v) && typeof v.id === "string" && typeof v.domain === "string";

export const loadBookmarks = (): Bookmark[] =>
  readJsonList(KEYS.bookmarks, isBookmark).map((b) => ({ ...b, folder: b.folder ?? "" }));
export const saveBookmarks = (list: Bookmark[]) =>
  write(local(), KEYS.bookmarks, JSON.stringify(list));
/**
 * Where saved logins rest. The vault registers its storage, which keeps them encrypted; until
 * one is registered they live in memory only and are never written in plain text.
 */
export interface CredentialStorage {
  load(): Promise<SavedCredential[]>;
  save(list: readonly SavedCredential[]): Promise<unknown>;
}

let credentialStorage: CredentialStorage | null = null;

export function setCredentialStorage(s: CredentialStorage | null): void {
  credentialStorage = s;
}

export const loadCredentials = async (): Promise<SavedCredential[]> => {
  try {
    const list = credentialStorage ? await credentialStorage.load() : [];
    return list.filter(isCredential);
  } catch {
    return [];
  }
};
export const saveCredentials = (list: SavedCredential[]) => {
  void credentialStorage?.save(list).catch(() => undefined);
};

/** The sites the user turned the shield off for. */
export function loadShieldOffSites(): string[] {
  try {
    return readSiteList(JSON.parse(local()?.getItem(KEYS.shieldOffSites) ?? "[]"));
  } catch {
    return [];
  }
}
export function saveShieldOffSites(sites: readonly string[]): void {
  if (sites.length === 0) remove(local(), [KEYS.shieldOffSites]);
  else write(local(), KEYS.shieldOffSites, JSON.stringify(sites));
}

/** The duress code: the stored one when it is set, else the default. */
export function loadDuressCode(): string {
  try {
    const v = local()?.getItem(KEYS.duressCode);
    return v && v.trim() ? v.trim() : DEFAULT_DURESS_CODE;
  } catch {
    return DEFAULT_DURESS_CODE;
  }
}

/** Stores a new duress code (trimmed; an empty one restores the default). */
export function saveDuressCode(code: string): string {
  const c = code.trim();
  if (!c) {
    remove(local(), [KEYS.duressCode]);
    return DEFAULT_DURESS_CODE;
  }
  write(local(), KEYS.duressCode, c);
  return c;
}

/** Adds the number of stripped tracking parameters to the session's counter. */
export function addStrippedParams(n: number): void {
  if (n <= 0) return;
  const store = session();
  let current: number;
  try {
    current = Number(store?.getItem(KEYS.strippedParams) ?? 0);
  } catch {
    current = 0;
  }
  const base = Number.isFinite(current) && current > 0 ? Math.floor(current) : 0;
  write(store, KEYS.strippedParams, String(base + n));
}

/** Local data the emergency wipe erases; session storage is cleared whole. */
export function wipeStoredSession(): void {
  remove(local(), [
    KEYS.customAgents,
    KEYS.bookmarks,
    KEYS.credentials,
    KEYS.ledger,
    KEYS.shieldOffSites,
  ]);
  clear(session());
}

export const DECOY_QUERIES = [
  "James Webb Space Telescope Deep Field Gravitational Lensing",
  "Stellar Nucleosynthesis & Primordial Helium Abundance",
  "Hubble Space Telescope 30-Year Ultra Deep Field Survey",
  "Cosmic Microwave Background Anisotropy & Planck Satellite Data",
  "Quantum Chromodynamics in High-Density Neutron Star Cores",
];

/** First step of the duress flow: secrets gone, a harmless search history in their place. */
export function scrubForDuress(now: number): void {
  remove(local(), [
    KEYS.customAgents,
    KEYS.authToken,
    KEYS.enclaveKey,
    KEYS.searchHistory,
    KEYS.shieldOffSites,
  ]);
  clear(session());
  const history = DECOY_QUERIES.map((query) => ({
    query,
    timestamp: now,
    resultCount: 12,
    entityType: "general",
  }));
  write(local(), KEYS.searchHistory, JSON.stringify(history));
  write(session(), KEYS.duressActive, "true");
}

/** Last storage step of the duress flow, after the native wipe. */
export function finishDuressScrub(): void {
  remove(local(), [KEYS.bookmarks, KEYS.credentials, KEYS.ledger]);
  remove(session(), [KEYS.syncPhrase]);
}
