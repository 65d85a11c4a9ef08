// Search state shared by every page: results, summary, history and the running query.
import {
  createContext,
  useContext,
  useEffect,
  useMemo,
  useState,
  useSyncExternalStore,
} from "react";
import type { ReactNode } from "react";
import { fetchTovrenNews, nativeSearch, searchWeb } from "../../bridge/commands";
import { cloudCanAnswer } from "../../bridge/cloud";
import { createAggregator } from "./aggregator";
import { createProfileLookup, type EntityProfile } from "./entityProfile";
import { askOverview } from "./overviewLookup";
import { obtainResults } from "./results";
import { searchServices } from "./services";
import { createSearchStore, type SearchOptions, type SearchState, type SearchStore } from "./store";
import { buildSummary } from "./summary";
import { afterPaint, whenIdle } from "../../lib/schedule";
import { forgetAnswers } from "./useQueryData";

/** The history reaches storage at the latest this long after a search. */
const HISTORY_WRITE_LATEST_MS = 1000;

export interface SearchValue extends SearchState {
  performSearch: (query: string, options?: SearchOptions) => Promise<void>;
  getEntityProfile: (name: string, type: string) => Promise<EntityProfile | null>;
  clearSearch: () => void;
}

interface Services {
  store: SearchStore;
  getEntityProfile: (name: string, type: string) => Promise<EntityProfile | null>;
}

function pageStorage(): Storage | null {
  try {
    return typeof localStorage === "undefined" ? null : localStorage;
  } catch {
    return null;
  }
}

/** The page's search services, wired to the bridge, the cloud and the public services. */
export function createSearchServices(): Services {
  const fetchFn = (input: string, init?: RequestInit) => fetch(input, init);
  const aggregator = createAggregator({
    fetch: fetchFn,
    services: searchServices,
    news: fetchTovrenNews,
    now: Date.now,
  });
  const getEntityProfile = createProfileLookup(searchServices, fetchFn);
  const store = createSearchStore({
    obtain: (query) =>
      obtainResults(query, {
        // Without a cloud that can answer, its request would only delay the native search.
        searchWeb: cloudCanAnswer ? searchWeb : nativeSearch,
        aggregate: aggregator.aggregate,
        encyclopedia: searchServices().wikipedia,
      }),
    summarize: (query, results, entityType) =>
      buildSummary(query, results, entityType, {
        overview: askOverview,
        profile: getEntityProfile,
      }),
    storage: pageStorage,
    now: Date.now,
    afterPaint,
    whenIdle: (fn) => whenIdle(fn, HISTORY_WRITE_LATEST_MS),
  });
  return { store, getEntityProfile };
}

const SearchContext = createContext<SearchValue | null>(null);

// The stores of the mounted providers, for the session wipe.
const liveStores = new Set<SearchStore>();

/** After the emergency wipe or the duress flow: every mounted search store forgets its session. */
export function forgetSearchSession(): void {
  for (const store of liveStores) store.afterWipe();
  forgetAnswers();
}

export function SearchProvider({
  children,
  services,
}: {
  children: ReactNode;
  services?: Services;
}) {
  const [own] = useState(() => services ?? createSearchServices());
  useEffect(() => {
    liveStores.add(own.store);
    return () => {
      liveStores.delete(own.store);
    };
  }, [own]);
  const state = useSyncExternalStore(own.store.subscribe, own.store.getState, own.store.getState);
  const value = useMemo<SearchValue>(
    () => ({
      ...state,
      performSearch: own.store.performSearch,
      clearSearch: own.store.clearSearch,
      getEntityProfile: own.getEntityProfile,
    }),
    [state, own],
  );
  return <SearchContext.Provider value={value}>{children}</SearchContext.Provider>;
}

export function useSearch(): SearchValue {
  const ctx = useContext(SearchContext);
  if (!ctx) throw new Error("useSearch must be used within a SearchProvider");
  return ctx;
}
