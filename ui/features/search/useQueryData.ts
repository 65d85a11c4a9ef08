// Data a view fetches for the current query: fetched when the view is shown and whenever the
// query changes; an answer for an earlier query is dropped.
import { useEffect, useState } from "react";
import { afterPaint } from "../../lib/schedule";

export interface QueryData<T> {
  data: T | null;
  loading: boolean;
  /** The query the shown data belongs to. */
  forQuery: string;
}

const NONE: QueryData<never> = { data: null, loading: false, forQuery: "" };

const NOT_YET = Symbol("not painted yet");

/**
 * True once a frame has been painted since `key` last changed. For what can wait behind the
 * first frame of a view (images that start requests, animations that need layers of their own),
 * so that the frame showing the results has less to draw.
 */
export function usePaintedSince(key: unknown): boolean {
  const [painted, setPainted] = useState<unknown>(NOT_YET);
  useEffect(() => {
    let current = true;
    afterPaint(() => {
      if (current) setPainted(() => key);
    });
    return () => {
      current = false;
    };
  }, [key]);
  return painted === key;
}

export function useQueryData<T>(
  query: string,
  fetcher: (query: string) => Promise<T>,
  enabled = true,
): QueryData<T> {
  const want = enabled ? query.trim() : "";
  const [answer, setAnswer] = useState<{ forQuery: string; data: T | null } | null>(null);
  useEffect(() => {
    if (!want) return;
    let current = true;
    // The request starts once the frame that shows the view is painted: the view's first
    // frame (the search results above all) does not wait for the request to be sent.
    afterPaint(() => {
      if (!current) return;
      fetcher(want).then(
        (data) => {
          if (current) setAnswer({ forQuery: want, data });
        },
        () => {
          if (current) setAnswer({ forQuery: want, data: null });
        },
      );
    });
    return () => {
      current = false;
    };
    // The fetcher is a module-level function; only the query and visibility start a fetch.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [want]);
  // Until the answer for this query is in, the view is loading: no render in between shows the
  // data of an earlier query.
  if (!want) return NONE;
  if (answer?.forQuery !== want) return { data: null, loading: true, forQuery: want };
  return { data: answer.data, loading: false, forQuery: want };
}
