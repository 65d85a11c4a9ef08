// Data a view fetches for the current query: fetched when the view is shown and whenever the
// query changes; an answer for an earlier query is dropped.
import { useEffect, useState } from "react";

export interface QueryData<T> {
  data: T | null;
  loading: boolean;
  /** The query the shown data belongs to. */
  forQuery: string;
}

export function useQueryData<T>(
  query: string,
  fetcher: (query: string) => Promise<T>,
  enabled = true,
): QueryData<T> {
  const [state, setState] = useState<QueryData<T>>({ data: null, loading: false, forQuery: "" });
  useEffect(() => {
    const q = query.trim();
    if (!enabled || !q) {
      setState({ data: null, loading: false, forQuery: "" });
      return;
    }
    let current = true;
    setState({ data: null, loading: true, forQuery: q });
    fetcher(q).then(
      (data) => {
        if (current) setState({ data, loading: false, forQuery: q });
      },
      () => {
        if (current) setState({ data: null, loading: false, forQuery: q });
      },
    );
    return () => {
      current = false;
    };
    // The fetcher is a module-level function; only the query and visibility start a fetch.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [query, enabled]);
  return state;
}
