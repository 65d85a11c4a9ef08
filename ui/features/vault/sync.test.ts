import { afterEach, describe, expect, it, vi } from "vitest";
import { downloadVault, restoredTabs, SYNC_TEXT, uploadVault } from "./sync";
import type { SyncPayload } from "./syncCrypto";

const CLOUD = "https://cloud.tovren.invalid";
const PHRASE = "atlas amber aurora beacon beryl bronze canyon cedar cipher cobalt comet coral";

const tabs = Array.from({ length: 10 }, (_, i) => ({
  title: `Tab ${i}`,
  url: `https://t${i}.example/`,
}));
const payload: SyncPayload = {
  bookmarks: [{ title: "A", url: "https://a.example/", folder: "Favorites" }],
  openTabUrls: tabs,
  credentials: [{ id: "cred_1", domain: "a.example", username: "me", secretPassword: "s3cret" }],
  diduzerSeconds: 5,
  syncedAt: "2026-12-13T12:00:00.000Z",
};

// A cloud that keeps uploaded envelopes by vault id, as the service does.
function mockCloud(override?: (method: string, url: string) => Response | undefined) {
  const vaults = new Map<string, { ivBase64: string; ciphertextBase64: string }>();
  const fetchMock = vi.fn(async (url: string, init?: RequestInit) => {
    const method = init?.method ?? "GET";
    const custom = override?.(method, url);
    if (custom) return custom;
    const u = new URL(url);
    if (u.origin + u.pathname !== CLOUD + "/api/sync/zuvezadevozuz") throw new TypeError("fail");
    if (method === "POST") {
      const e = JSON.parse(String(init?.body));
      vaults.set(e.vaultId, { ivBase64: e.ivBase64, ciphertextBase64: e.ciphertextBase64 });
      return Response.json({ ok: true });
    }
    const record = vaults.get(u.searchParams.get("vaultId") ?? "");
    return Response.json(record ? { ok: true, record } : { ok: false, error: null });
  });
  vi.stubGlobal("fetch", fetchMock);
  return { fetchMock, vaults };
}

afterEach(() => vi.unstubAllGlobals());

describe("vault sync", () => {
  it("a five-word phrase is refused for upload and restore with no request sent", async () => {
    const { fetchMock } = mockCloud();
    const five = "atlas amber aurora beacon beryl";
    expect(await uploadVault(five, payload)).toEqual({
      ok: false,
      message: SYNC_TEXT.uploadNeedsPhrase,
    });
    expect(await downloadVault(five)).toEqual({ ok: false, message: SYNC_TEXT.restoreNeedsPhrase });
    expect(fetchMock).not.toHaveBeenCalled();
  });

  it("uploads only the vault id and ciphertext, and restores with the same phrase", async () => {
    const { fetchMock, vaults } = mockCloud();
    expect(await uploadVault(PHRASE, payload)).toEqual({
      ok: true,
      message: "Zero-Knowledge AES-256-GCM Vault synced! (1 bookmarks, 10 tabs, 1 logins)",
    });
    const sent = String(fetchMock.mock.calls[0]![1]!.body);
    expect(Object.keys(JSON.parse(sent))).toEqual(["vaultId", "ivBase64", "ciphertextBase64"]);
    expect(sent).not.toContain("s3cret");
    expect(sent).not.toContain("a.example");
    expect(vaults.size).toBe(1);
    // A second device types the phrase with other spacing and case.
    const restored = await downloadVault(`  ${PHRASE.toUpperCase()} `);
    expect(restored).toEqual({ ok: true, payload });
  });

  it("a phrase with no vault, and a record that does not open", async () => {
    mockCloud();
    await uploadVault(PHRASE, payload);
    const other = PHRASE.replace("coral", "cosmos");
    expect(await downloadVault(other)).toEqual({ ok: false, message: SYNC_TEXT.notFound });

    // The service answers a record sealed under another phrase.
    const { vaults } = mockCloud((method, url) => {
      if (method !== "GET") return undefined;
      void url;
      return Response.json({ ok: true, record: [...vaults.values()][0] });
    });
    await uploadVault(other, payload);
    expect(await downloadVault(PHRASE)).toEqual({ ok: false, message: SYNC_TEXT.decryptFailed });
  });

  it.each<[string, (() => Response) | null, string]>([
    [
      "the service's error text",
      () => Response.json({ ok: false, error: "Quota exceeded" }, { status: 429 }),
      "Quota exceeded",
    ],
    [
      "a fixed text without one",
      () => new Response("oops", { status: 500 }),
      SYNC_TEXT.uploadFailed,
    ],
    ["a transport failure", null, SYNC_TEXT.transportError],
  ])("upload reports %s", async (_why, answer, message) => {
    vi.stubGlobal(
      "fetch",
      vi.fn(async () => {
        if (!answer) throw new TypeError("Failed to fetch");
        return answer();
      }),
    );
    expect(await uploadVault(PHRASE, payload)).toEqual({ ok: false, message });
  });

  it("ten open tabs restore as the first eight", () => {
    const restored = restoredTabs(tabs, 1000);
    expect(restored).toHaveLength(8);
    expect(restored[0]).toEqual({
      id: "tab-sync-1000-0",
      title: "Tab 0",
      url: "https://t0.example/",
    });
    expect(restored[7]!.id).toBe("tab-sync-1000-7");
  });
});
