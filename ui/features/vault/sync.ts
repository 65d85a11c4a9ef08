// Upload and restore of the end-to-end encrypted vault through the cloud service.
import { cloudRequest, isRecord } from "../../bridge/cloud";
import type { Credential } from "./credential";
import { phraseWordCount } from "./phrase";
import {
  NO_SUBTLE_CRYPTO,
  openSyncRecord,
  sealSyncPayload,
  vaultIdFor,
  type SyncPayload,
} from "./syncCrypto";

export const SYNC_PATH = "/api/sync/zuvezadevozuz";
/** Fewer words than this are refused before anything is sent. */
export const MIN_PHRASE_WORDS = 6;
/** Restored tabs beyond this many are left out. */
export const MAX_RESTORED_TABS = 8;
const SYNC_TIMEOUT_MS = 20_000;

export const SYNC_TEXT = {
  uploadNeedsPhrase: "Generate or enter your 12-word Zuvezadevozuz recovery phrase first.",
  restoreNeedsPhrase: "Enter your 12-word Zuvezadevozuz recovery phrase to decrypt.",
  uploadFailed: "Sync upload failed.",
  transportError: "Encryption or network transport error.",
  notFound: "No synced vault found for this phrase.",
  decryptFailed: "Decryption failed — verify your 12-word Zuvezadevozuz phrase.",
} as const;

export type SyncOutcome = { ok: true; message: string } | { ok: false; message: string };

const errorOf = (body: unknown): string =>
  isRecord(body) && typeof body.error === "string" && body.error ? body.error : "";

const isCryptoMissing = (e: unknown) => e instanceof Error && e.message === NO_SUBTLE_CRYPTO;

export async function uploadVault(phrase: string, payload: SyncPayload): Promise<SyncOutcome> {
  if (phraseWordCount(phrase) < MIN_PHRASE_WORDS) {
    return { ok: false, message: SYNC_TEXT.uploadNeedsPhrase };
  }
  try {
    const envelope = await sealSyncPayload(phrase, payload);
    const answer = await cloudRequest(SYNC_PATH, {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify(envelope),
      signal: AbortSignal.timeout(SYNC_TIMEOUT_MS),
    });
    if (answer.ok && isRecord(answer.body) && answer.body.ok === true) {
      return {
        ok: true,
        message: `Zero-Knowledge AES-256-GCM Vault synced! (${payload.bookmarks.length} bookmarks, ${payload.openTabUrls.length} tabs, ${payload.credentials.length} logins)`,
      };
    }
    return { ok: false, message: errorOf(answer.body) || SYNC_TEXT.uploadFailed };
  } catch (e) {
    return { ok: false, message: isCryptoMissing(e) ? NO_SUBTLE_CRYPTO : SYNC_TEXT.transportError };
  }
}

export type RestoreOutcome = { ok: true; payload: SyncPayload } | { ok: false; message: string };

export async function downloadVault(phrase: string): Promise<RestoreOutcome> {
  if (phraseWordCount(phrase) < MIN_PHRASE_WORDS) {
    return { ok: false, message: SYNC_TEXT.restoreNeedsPhrase };
  }
  let record: { ivBase64: string; ciphertextBase64: string };
  try {
    const vaultId = await vaultIdFor(phrase);
    const answer = await cloudRequest(SYNC_PATH + "?vaultId=" + encodeURIComponent(vaultId), {
      signal: AbortSignal.timeout(SYNC_TIMEOUT_MS),
    });
    const body = answer.body;
    const r = isRecord(body) ? body.record : undefined;
    if (
      !isRecord(body) ||
      body.ok !== true ||
      !isRecord(r) ||
      typeof r.ivBase64 !== "string" ||
      typeof r.ciphertextBase64 !== "string"
    ) {
      return { ok: false, message: errorOf(body) || SYNC_TEXT.notFound };
    }
    record = { ivBase64: r.ivBase64, ciphertextBase64: r.ciphertextBase64 };
  } catch (e) {
    return { ok: false, message: isCryptoMissing(e) ? NO_SUBTLE_CRYPTO : SYNC_TEXT.transportError };
  }
  try {
    return { ok: true, payload: await openSyncRecord(phrase, record) };
  } catch (e) {
    return { ok: false, message: isCryptoMissing(e) ? NO_SUBTLE_CRYPTO : SYNC_TEXT.decryptFailed };
  }
}

export interface RestoredTab {
  id: string;
  title: string;
  url: string;
}

/** The tabs a restore opens: the first eight, as "tab-sync-<now>-<index>". */
export function restoredTabs(
  openTabUrls: readonly { title?: unknown; url: string }[],
  now: number,
): RestoredTab[] {
  return openTabUrls.slice(0, MAX_RESTORED_TABS).map((t, i) => ({
    id: `tab-sync-${now}-${i}`,
    title: typeof t.title === "string" && t.title ? t.title : t.url,
    url: t.url,
  }));
}

const isRecordOf = (v: unknown): v is Record<string, unknown> => isRecord(v);

/** Restored bookmarks, keeping only well-formed ones. */
export function restoredBookmarks(list: readonly unknown[]) {
  return list
    .filter(isRecordOf)
    .filter((b) => typeof b.url === "string")
    .map((b) => ({
      title: typeof b.title === "string" && b.title ? b.title : (b.url as string),
      url: b.url as string,
      folder: typeof b.folder === "string" ? b.folder : "",
    }));
}

/** Restored logins, keeping only well-formed ones. */
export function restoredCredentials(list: readonly unknown[]): Credential[] {
  return list
    .filter(isRecordOf)
    .filter(
      (c) =>
        typeof c.id === "string" &&
        typeof c.domain === "string" &&
        typeof c.secretPassword === "string",
    )
    .map((c) => ({
      id: c.id as string,
      domain: c.domain as string,
      username: typeof c.username === "string" ? c.username : "",
      secretPassword: c.secretPassword as string,
      ...(typeof c.totpSecret === "string" && c.totpSecret ? { totpSecret: c.totpSecret } : {}),
      passkeyBound: c.passkeyBound === true,
      updatedAt: typeof c.updatedAt === "string" ? c.updatedAt : "",
    }));
}
