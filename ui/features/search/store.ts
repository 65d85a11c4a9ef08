// The search state of a page: results, summary, history and the running query. One store per
// page, read by React through useSyncExternalStore.
import { createBoundedCache } from "./boundedCache";
import { classifyQueryDomain } from "./queryDomain";
import type { ShownResult } from "./normalize";
import type { AiSummary } from "./summary";

export const HISTORY_KEY = "tovren_search_history";
export const HISTORY_LIMIT = 50;
/** Finished searches kept for the page's life, the least recently searched dropped first. */
export const SEARCH_CACHE_LIMIT = 200;

export interface HistoryEntry {
  query: string;
  timestamp: number;
  resultCount: number;
  entityType: string;
}

export interface SearchOptions {
  userContext?: { emotion?: string };
}

export interface SearchState {
  searchResults: ShownResult[];
  aiSummary: AiSummary | null;
  searchHistory: HistoryEntry[];
  loading: boolean;
  lastQuery: string;
}

export interface SearchStoreDeps {
  obtain: (query: string, options: SearchOptions) => Promise<ShownResult[]>;
  summarize: (query: string, results: ShownResult[], entityType: string) => Promise<AiSummary>;
  storage: () => Storage | null;
  now: () => number;
  /** Runs work that must not delay the frame showing the results (the summary's start); at once
   * when absent. */
  afterPaint?: (fn: () => void) => void;
  /** Runs the history's storage write when the page is idle; at once when absent. */
  whenIdle?: (fn: () => void) => void;
}

function readHistory(storage: Storage | null): HistoryEntry[] {
  try {
    const list: unknown = JSON.parse(storage?.getItem(HISTORY_KEY) ?? "[]");
    if (!Array.isArray(list)) return [];
    return list
      .filter(
        (e): e is HistoryEntry =>
          typeof e === "object" && e !== null && typeof (e as HistoryEntry).query === "string",
      )
      .slice(0, HISTORY_LIMIT);
  } catch {
    return [];
  }
}

function withEntry(history: HistoryEntry[], entry: HistoryEntry): HistoryEntry[] {
  return [entry, ...history.filter((e) => e.query !== entry.query)].slice(0, HISTORY_LIMIT);
}

export interface SearchStore {
  getState: () => SearchState;
  subscribe: (listener: () => void) => () => void;
  performSearch: (query: string, options?: SearchOptions) => Promise<void>;
  clearSearch: () => void;
  /** After a session wipe: the stored history read again, the cache and any waiting write
   * dropped, nothing shown. */
  afterWipe: () => void;
}

export function createSearchStore(deps: SearchStoreDeps): SearchStore {
  let state: SearchState = {
    searchResults: [],
    aiSummary: null,
    searchHistory: readHistory(deps.storage()),
    loading: false,
    lastQuery: "",
  };
  const listeners = new Set<() => void>();
  const cache = createBoundedCache<string, { results: ShownResult[]; summary: AiSummary }>({
    limit: SEARCH_CACHE_LIMIT,
  });
  // Each search takes a ticket; answers for an older ticket are dropped.
  let ticket = 0;

  function set(patch: Partial<SearchState>): void {
    state = { ...state, ...patch };
    for (const l of listeners) l();
  }

  // The newest history waiting to be written; several searches before the write make one write.
  let unwritten: HistoryEntry[] | null = null;

  function writeHistory(): void {
    const history = unwritten;
    unwritten = null;
    if (!history) return;
    try {
      deps.storage()?.setItem(HISTORY_KEY, JSON.stringify(history));
    } catch {
      // a full or refused storage only loses the history
    }
  }

  function store(history: HistoryEntry[]): void {
    const waiting = unwritten !== null;
    unwritten = history;
    if (waiting) return;
    if (deps.whenIdle) deps.whenIdle(writeHistory);
    else writeHistory();
  }

  const painted = (): Promise<void> =>
    new Promise((resolve) => (deps.afterPaint ? deps.afterPaint(resolve) : resolve()));

  async function performSearch(query: string, options: SearchOptions = {}): Promise<void> {
    const q = query.trim();
    if (!q) return;
    const mine = ++ticket;
    const key = q.toLowerCase();
    const entityType = classifyQueryDomain(q);
    const hit = cache.get(key);
    if (hit) {
      set({
        lastQuery: q,
        searchResults: hit.results,
        aiSummary: hit.summary,
        loading: false,
        searchHistory: withEntry(state.searchHistory, {
          query: q,
          timestamp: deps.now(),
          resultCount: hit.results.length,
          entityType,
        }),
      });
      return;
    }

    set({ lastQuery: q, loading: true, searchResults: [], aiSummary: null });
    const results = await deps.obtain(q, options);
    if (mine !== ticket) return;
    const history = withEntry(state.searchHistory, {
      query: q,
      timestamp: deps.now(),
      resultCount: results.length,
      entityType,
    });
    set({ searchResults: results, loading: false, searchHistory: history });
    store(history);

    try {
      // The summary's requests start once the results are on screen.
      await painted();
      const summary = await deps.summarize(q, results, entityType);
      cache.set(key, { results, summary });
      if (mine === ticket) set({ aiSummary: summary });
    } catch {
      // no summary: the results stay shown without one, and nothing is cached
    }
  }

  return {
    getState: () => state,
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    performSearch,
    clearSearch() {
      ticket++;
      set({ searchResults: [], aiSummary: null, lastQuery: "", loading: false });
    },
    afterWipe() {
      ticket++;
      unwritten = null;
      cache.clear();
      set({
        searchResults: [],
        aiSummary: null,
        lastQuery: "",
        loading: false,
        searchHistory: readHistory(deps.storage()),
      });
    },
  };
}
