import { describe, expect, it, vi } from "vitest";
import { createSearchStore, HISTORY_KEY, SEARCH_CACHE_LIMIT, type SearchStoreDeps } from "./store";
import { createProfileLookup, PROFILE_CACHE_LIMIT } from "./entityProfile";
import { buildSummary } from "./summary";
import { DEFAULT_SERVICES } from "./services";
import { normalizeResults, type ShownResult } from "./normalize";

function memoryStorage(initial: Record<string, string> = {}) {
  const data = new Map(Object.entries(initial));
  return {
    getItem: vi.fn((k: string) => data.get(k) ?? null),
    setItem: vi.fn((k: string, v: string) => void data.set(k, v)),
    removeItem: (k: string) => void data.delete(k),
    clear: () => data.clear(),
    key: () => null,
    get length() {
      return data.size;
    },
  };
}

const results = (n: number, tag = "r"): ShownResult[] =>
  normalizeResults(
    Array.from({ length: n }, (_, i) => ({
      id: tag + i,
      title: "T" + i,
      url: "https://x.test/" + tag + i,
      description: "D" + i,
      engine: "E",
    })),
  );

function setup(over: Partial<SearchStoreDeps> = {}) {
  const storage = memoryStorage();
  const deps: SearchStoreDeps = {
    obtain: vi.fn(async () => results(3)),
    summarize: vi.fn(async () => ({
      summary: "S",
      keyFacts: [],
      confidenceScore: 97,
      constitutionalScore: 99,
    })),
    storage: () => storage,
    now: () => 42,
    ...over,
  };
  const store = createSearchStore(deps);
  const loadingSeen: boolean[] = [];
  store.subscribe(() => loadingSeen.push(store.getState().loading));
  return { store, deps, storage, loadingSeen };
}

describe("search store", () => {
  it("shows results, records history, then the summary; a second search of the same text is served from the cache", async () => {
    const { store, deps, storage, loadingSeen } = setup();
    await store.performSearch("  Quantum Dots ");
    expect(loadingSeen[0]).toBe(true);
    const s = store.getState();
    expect(s.lastQuery).toBe("Quantum Dots");
    expect(s.searchResults).toHaveLength(3);
    expect(s.aiSummary?.summary).toBe("S");
    expect(s.searchHistory).toEqual([
      { query: "Quantum Dots", timestamp: 42, resultCount: 3, entityType: "science" },
    ]);
    expect(JSON.parse(storage.getItem(HISTORY_KEY) ?? "")).toEqual(s.searchHistory);

    loadingSeen.length = 0;
    storage.setItem.mockClear();
    await store.performSearch("quantum dots");
    expect(loadingSeen).toEqual([false]);
    expect(storage.setItem).not.toHaveBeenCalled();
    expect(deps.obtain).toHaveBeenCalledTimes(1);
    expect(store.getState().searchHistory.map((e) => e.query)).toEqual([
      "quantum dots",
      "Quantum Dots",
    ]);
  });

  it("keeps one entry per text, newest first, at most fifty", async () => {
    const { store } = setup();
    for (let i = 0; i < 55; i++) await store.performSearch("q" + i);
    await store.performSearch("q10");
    const h = store.getState().searchHistory;
    expect(h).toHaveLength(50);
    expect(h[0]?.query).toBe("q10");
    expect(h.filter((e) => e.query === "q10")).toHaveLength(1);
  });

  it("drops the answer of an earlier search that arrives late", async () => {
    let release: (r: ShownResult[]) => void = () => {};
    const obtain = vi.fn((q: string) =>
      q === "slow"
        ? new Promise<ShownResult[]>((r) => (release = r))
        : Promise.resolve(results(1, "fast")),
    );
    const { store } = setup({ obtain });
    const slow = store.performSearch("slow");
    await store.performSearch("fast");
    release(results(5, "slow"));
    await slow;
    expect(store.getState().lastQuery).toBe("fast");
    expect(store.getState().searchResults.map((r) => r.id)).toEqual(["fast0"]);
  });

  it("keeps a bounded number of searches: the least recently searched text is searched again", async () => {
    const { store, deps } = setup();
    for (let i = 0; i <= SEARCH_CACHE_LIMIT; i++) await store.performSearch("query " + i);
    expect(deps.obtain).toHaveBeenCalledTimes(SEARCH_CACHE_LIMIT + 1);
    // The newest LIMIT texts are answered from the cache; the first one was dropped.
    await store.performSearch("query " + SEARCH_CACHE_LIMIT);
    await store.performSearch("query 1");
    expect(deps.obtain).toHaveBeenCalledTimes(SEARCH_CACHE_LIMIT + 1);
    await store.performSearch("query 0");
    expect(deps.obtain).toHaveBeenCalledTimes(SEARCH_CACHE_LIMIT + 2);
  });

  it("caches nothing when the summary fails, and ignores blank text", async () => {
    const { store, deps } = setup({ summarize: vi.fn(async () => Promise.reject(new Error("x"))) });
    await store.performSearch("   ");
    expect(deps.obtain).not.toHaveBeenCalled();
    await store.performSearch("a");
    await store.performSearch("a");
    expect(deps.obtain).toHaveBeenCalledTimes(2);
    expect(store.getState().aiSummary).toBeNull();
  });

  it("survives a storage that throws", async () => {
    const storage = memoryStorage({ [HISTORY_KEY]: "{not json" });
    storage.setItem.mockImplementation(() => {
      throw new Error("quota");
    });
    const { store } = setup({ storage: () => storage });
    expect(store.getState().searchHistory).toEqual([]);
    await store.performSearch("x");
    expect(store.getState().searchResults).toHaveLength(3);
  });
});

describe("search store off the results' frame", () => {
  it("writes the history when idle, once for several searches, and starts the summary after the paint", async () => {
    const idle: (() => void)[] = [];
    const paint: (() => void)[] = [];
    const { store, deps, storage } = setup({
      whenIdle: (fn) => idle.push(fn),
      afterPaint: (fn) => paint.push(fn),
    });
    const first = store.performSearch("one");
    await vi.waitFor(() => expect(paint).toHaveLength(1));
    expect(store.getState().searchResults).toHaveLength(3);
    expect(deps.summarize).not.toHaveBeenCalled();
    const second = store.performSearch("two");
    await vi.waitFor(() => expect(paint).toHaveLength(2));
    expect(storage.setItem).not.toHaveBeenCalled();
    expect(idle).toHaveLength(1);
    idle.shift()?.();
    expect(storage.setItem).toHaveBeenCalledTimes(1);
    expect(
      JSON.parse(storage.getItem(HISTORY_KEY) ?? "").map((e: { query: string }) => e.query),
    ).toEqual(["two", "one"]);
    for (const fn of paint) fn();
    await Promise.all([first, second]);
    expect(deps.summarize).toHaveBeenCalledTimes(2);
    expect(store.getState().aiSummary?.summary).toBe("S");
  });

  it("after a wipe reads the stored history back, drops the waiting write and the cache", async () => {
    const idle: (() => void)[] = [];
    const { store, deps, storage } = setup({ whenIdle: (fn) => idle.push(fn) });
    await store.performSearch("private one");
    // The duress flow puts a harmless history in storage while the write still waits.
    const decoy = [{ query: "decoy", timestamp: 1, resultCount: 12, entityType: "general" }];
    storage.setItem(HISTORY_KEY, JSON.stringify(decoy));
    store.afterWipe();
    for (const fn of idle) fn();
    expect(JSON.parse(storage.getItem(HISTORY_KEY) ?? "")).toEqual(decoy);
    expect(store.getState()).toMatchObject({
      searchHistory: decoy,
      searchResults: [],
      lastQuery: "",
    });
    await store.performSearch("private one");
    expect(deps.obtain).toHaveBeenCalledTimes(2);
  });
});

describe("AI summary", () => {
  const none = { overview: async () => null, profile: async () => null };
  it("takes the overview's direct answer first", async () => {
    const s = await buildSummary("q", results(2), "general", {
      ...none,
      overview: async () => ({ directAnswer: "A", keyPoints: ["k"] }),
    });
    expect(s).toEqual({
      summary: "A",
      keyFacts: ["k"],
      confidenceScore: 98,
      constitutionalScore: 99,
    });
  });

  it("then the entity profile's story and timeline, then the result descriptions, then the fixed text", async () => {
    const lookup = createProfileLookup(() => DEFAULT_SERVICES, vi.fn());
    const einstein = await buildSummary("einstein", results(2), "person", {
      ...none,
      profile: lookup,
    });
    expect(einstein.summary.split("\n\n")).toHaveLength(3);
    expect(einstein.keyFacts[0]).toBe("1879: Born in Ulm, Kingdom of Württemberg");
    expect(einstein.keyFacts).toHaveLength(4);

    const fromResults = await buildSummary("q", results(4), "general", none);
    expect(fromResults.summary).toBe("D0\n\nD1\n\nD2");
    expect(fromResults.keyFacts).toEqual(["E: T0", "E: T1", "E: T2", "E: T3"]);
    expect(fromResults.confidenceScore).toBe(97);

    expect(await buildSummary("void", [], "general", none)).toEqual({
      summary:
        'Direct multi-source knowledge synthesis for "void" across dictionaries, encyclopedias, web indices, and live analytics.',
      keyFacts: ['Verified zero-ad multi-engine search lookup for "void".'],
      confidenceScore: 94,
      constitutionalScore: 98,
    });
  });
});

describe("entity profiles", () => {
  it("fills a profile from the encyclopedia once for concurrent requests", async () => {
    const fetch = vi.fn(async (url: string) => {
      if (url.includes("list=search"))
        return Response.json({ query: { search: [{ title: "Moscow" }] } });
      if (url.includes("/page/summary/Moscow"))
        return new Response(
          (await import("node:fs")).readFileSync(
            new URL("../../../fixtures/real/wikipedia-rest-summary-moscow.json", import.meta.url),
          ),
        );
      return new Response("", { status: 404 });
    });
    const lookup = createProfileLookup(() => DEFAULT_SERVICES, fetch);
    const [a, b] = await Promise.all([
      lookup("moscow city", "general"),
      lookup("Moscow City", "general"),
    ]);
    expect(a).toBe(b);
    expect(fetch).toHaveBeenCalledTimes(2);
    expect(a?.name).toBe("Moscow");
    expect(a?.extract).toMatch(/^Moscow is the capital/);
    expect(a?.realityLens.map((l) => l.framing)).toEqual([
      "neutral",
      "optimistic",
      "critical",
      "emotional",
      "global",
    ]);
  });

  it("keeps a bounded number of profiles and never keeps a failed lookup", async () => {
    // Every name is found in the encyclopedia with a page summary, except "fails".
    const fetch = vi.fn(async (url: string) => {
      const u = new URL(url);
      if (u.searchParams.get("list") === "search") {
        const q = u.searchParams.get("srsearch") ?? "";
        return Response.json({ query: { search: q === "fails" ? [] : [{ title: q }] } });
      }
      return Response.json({ title: "T", extract: "About T." });
    });
    const lookup = createProfileLookup(() => DEFAULT_SERVICES, fetch);
    const asked = () => fetch.mock.calls.filter(([u]) => u.includes("list=search")).length;
    for (let i = 0; i <= PROFILE_CACHE_LIMIT; i++) await lookup("topic " + i, "general");
    expect(asked()).toBe(PROFILE_CACHE_LIMIT + 1);
    await lookup("topic 1", "general");
    expect(asked()).toBe(PROFILE_CACHE_LIMIT + 1);
    await lookup("topic 0", "general");
    expect(asked()).toBe(PROFILE_CACHE_LIMIT + 2);
    expect(await lookup("fails", "general")).toBeNull();
    await lookup("fails", "general");
    expect(asked()).toBe(PROFILE_CACHE_LIMIT + 4);
  });

  it("matches the built-in entries by containment either way", async () => {
    const lookup = createProfileLookup(() => DEFAULT_SERVICES, vi.fn());
    expect((await lookup("Who was Albert Einstein", "person"))?.name).toBe("Albert Einstein");
    expect((await lookup("curie", "person"))?.name).toBe("Marie Curie");
  });
});
