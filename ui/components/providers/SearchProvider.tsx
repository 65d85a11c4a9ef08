// Search state shared by every page: results, summary, history and the running query.
import { createContext, useCallback, useContext, useMemo, useState, type ReactNode } from "react";
import { searchWeb } from "../../bridge/commands";
import type { SearchResult } from "../../bridge/types";

export interface SearchOptions {
  userContext?: { emotion?: string };
}

interface SearchValue {
  searchResults: SearchResult[];
  aiSummary: string | null;
  searchHistory: string[];
  loading: boolean;
  lastQuery: string;
  performSearch: (query: string, options?: SearchOptions) => Promise<void>;
  getEntityProfile: (name: string, type: string) => Promise<unknown>;
  clearSearch: () => void;
}

const SearchContext = createContext<SearchValue | null>(null);

export function SearchProvider({ children }: { children: ReactNode }) {
  const [searchResults, setResults] = useState<SearchResult[]>([]);
  const [aiSummary, setSummary] = useState<string | null>(null);
  const [searchHistory, setHistory] = useState<string[]>([]);
  const [loading, setLoading] = useState(false);
  const [lastQuery, setLastQuery] = useState("");

  const performSearch = useCallback(async (query: string) => {
    const q = query.trim();
    if (!q) return;
    setLoading(true);
    setLastQuery(q);
    setHistory((h) => [q, ...h.filter((x) => x !== q)]);
    try {
      setResults(await searchWeb(q));
    } finally {
      setLoading(false);
    }
  }, []);

  const clearSearch = useCallback(() => {
    setResults([]);
    setSummary(null);
    setLastQuery("");
  }, []);

  const getEntityProfile = useCallback(async () => null, []);

  const value = useMemo(
    () => ({
      searchResults,
      aiSummary,
      searchHistory,
      loading,
      lastQuery,
      performSearch,
      getEntityProfile,
      clearSearch,
    }),
    [
      searchResults,
      aiSummary,
      searchHistory,
      loading,
      lastQuery,
      performSearch,
      getEntityProfile,
      clearSearch,
    ],
  );
  return <SearchContext.Provider value={value}>{children}</SearchContext.Provider>;
}

export function useSearch(): SearchValue {
  const ctx = useContext(SearchContext);
  if (!ctx) throw new Error("useSearch must be used within a SearchProvider");
  return ctx;
}
