import { describe, expect, it, vi } from "vitest";
import { OWNER_TOKEN_KEY, REJECTED, UNREACHABLE, VaultStore } from "./vaultStore";

type Route = { status?: number; body?: unknown; fail?: boolean };

// A stand-in service: answers by "METHOD path" and records every request.
function service(routes: Record<string, Route | Route[]>) {
  const calls: { key: string; headers: Record<string, string>; body: unknown }[] = [];
  const fetch = vi.fn(async (url: string, init: RequestInit = {}) => {
    const key = `${init.method ?? "GET"} ${new URL(url).pathname}`;
    calls.push({
      key,
      headers: (init.headers ?? {}) as Record<string, string>,
      body: init.body ? JSON.parse(String(init.body)) : undefined,
    });
    const entry = routes[key];
    const route = Array.isArray(entry) ? (entry.shift() ?? {}) : (entry ?? { status: 404 });
    if (route.fail) throw new TypeError("Failed to fetch");
    return new Response(JSON.stringify(route.body ?? {}), { status: route.status ?? 200 });
  });
  return { fetch: fetch as unknown as typeof globalThis.fetch, calls };
}

function memoryStorage(initial: Record<string, string> = {}) {
  const data = new Map(Object.entries(initial));
  return {
    getItem: (k: string) => data.get(k) ?? null,
    setItem: (k: string, v: string) => void data.set(k, v),
    removeItem: (k: string) => void data.delete(k),
  };
}

const DOSSIER = {
  cookedSecrets: [{ codename: "C1", title: "One" }],
  layers: [],
  ecosystemApps: [],
};
const EVENTS = {
  events: [{ id: "e1", category: "violence", source: "search", lang: "en", rawInput: "x" }],
};

function store(routes: Record<string, Route | Route[]>, token?: string) {
  const s = service(routes);
  const storage = memoryStorage(token ? { [OWNER_TOKEN_KEY]: token } : {});
  return {
    vault: new VaultStore({ origin: "https://cloud.test", fetch: s.fetch, storage }),
    ...s,
    storage,
  };
}

const settle = () => new Promise((r) => setTimeout(r, 0));

describe("VaultStore", () => {
  it("opens at once with a stored token the service accepts, sending it as a bearer token", async () => {
    const { vault, calls } = store(
      {
        "GET /api/admin/vault": { body: { authenticated: true, dossier: DOSSIER } },
        "GET /api/admin/kids-events": { body: EVENTS },
      },
      "tok-1",
    );
    await vault.verify();
    await settle();
    const state = vault.getSnapshot();
    expect(state.phase).toBe("open");
    expect(state.dossier?.cookedSecrets[0]?.codename).toBe("C1");
    expect(state.events).toHaveLength(1);
    expect(calls[0]!.headers.Authorization).toBe("Bearer tok-1");
  });

  it.each([
    ["the service no longer accepts the token", { body: { authenticated: false } }],
    ["the service is unreachable", { fail: true }],
    ["authenticated without a dossier", { body: { authenticated: true } }],
  ])("stays locked without an error when %s", async (_why, route) => {
    const { vault } = store({ "GET /api/admin/vault": route }, "stale");
    await vault.verify();
    expect(vault.getSnapshot()).toMatchObject({ phase: "locked", error: null });
  });

  it("sends nothing for a blank passkey", async () => {
    const { vault, calls } = store({});
    expect(await vault.submit("   \t ")).toBe(false);
    expect(calls).toHaveLength(0);
  });

  it.each([
    [
      "a rejection with the service's text",
      { status: 401, body: { authenticated: false, error: "Locked out for 5 minutes." } },
      "Locked out for 5 minutes.",
    ],
    ["a rejection without text", { status: 200, body: { authenticated: false } }, REJECTED],
    ["a server error", { status: 500, body: null }, REJECTED],
    ["no answer at all", { fail: true }, UNREACHABLE],
  ])("reports %s and stays locked", async (_why, route, message) => {
    const { vault } = store({
      "GET /api/admin/vault": { body: {} },
      "POST /api/admin/vault": route,
    });
    await vault.verify();
    await vault.submit("owner-key");
    expect(vault.getSnapshot()).toMatchObject({ phase: "locked", error: message });
  });

  it("sends the trimmed passkey, keeps the session token and loads the safety log once", async () => {
    const { vault, calls, storage } = store({
      "GET /api/admin/vault": { body: {} },
      "POST /api/admin/vault": {
        body: { authenticated: true, sessionToken: "s-9", dossier: DOSSIER },
      },
      "GET /api/admin/kids-events": { body: EVENTS },
    });
    await vault.verify();
    await vault.submit("  owner-key ");
    await settle();
    expect(calls.find((c) => c.key === "POST /api/admin/vault")!.body).toEqual({
      passkey: "owner-key",
    });
    expect(storage.getItem(OWNER_TOKEN_KEY)).toBe("s-9");
    expect(vault.getSnapshot().phase).toBe("open");
    expect(calls.filter((c) => c.key === "GET /api/admin/kids-events")).toHaveLength(1);
  });

  it("keeps the safety log when clearing it fails, empties it when it succeeds", async () => {
    const { vault } = store(
      {
        "GET /api/admin/vault": { body: { authenticated: true, dossier: DOSSIER } },
        "GET /api/admin/kids-events": { body: EVENTS },
        "DELETE /api/admin/kids-events": [{ fail: true }, { status: 500 }, { status: 200 }],
      },
      "t",
    );
    await vault.verify();
    await settle();
    await vault.clearLog();
    await vault.clearLog();
    expect(vault.getSnapshot().events).toHaveLength(1);
    await vault.clearLog();
    expect(vault.getSnapshot().events).toHaveLength(0);
  });

  it("locks: forgets token, dossier and log, and tells the service", async () => {
    const { vault, calls, storage } = store(
      {
        "GET /api/admin/vault": { body: { authenticated: true, dossier: DOSSIER } },
        "GET /api/admin/kids-events": { body: EVENTS },
        "DELETE /api/admin/vault": { status: 200 },
      },
      "t",
    );
    await vault.verify();
    await settle();
    await vault.lock();
    expect(storage.getItem(OWNER_TOKEN_KEY)).toBeNull();
    expect(vault.getSnapshot()).toMatchObject({ phase: "locked", dossier: null, events: [] });
    expect(calls.at(-1)!.key).toBe("DELETE /api/admin/vault");
  });
});
