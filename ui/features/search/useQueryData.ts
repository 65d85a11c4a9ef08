// Data a view fetches for the current query: fetched when the view is shown and whenever the
// query changes; an answer for an earlier query is dropped.
import { useEffect, useState } from "react";
import { afterPaint } from "../../lib/schedule";
import { createBoundedCache, type BoundedCache } from "./boundedCache";
import { SEARCH_CACHE_LIMIT } from "./store";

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

/** Answers a view keeps per query for the page's life, like the searches themselves. */
export interface AnswerCache<T> {
  readonly entries: BoundedCache<string, { data: T }>;
  /** Whether an answer is kept (an answer that may stand for a failure is better asked again). */
  readonly keeps: (data: T) => boolean;
}

// How to empty each answer cache made.
const answerCaches = new Set<() => void>();
// Grows with every wipe: an answer asked for before one is not kept after it.
let session = 0;

/**
 * A cache of a view's answers by query: the view draws a query searched again with its answer
 * in the first frame, instead of a placeholder that the answer then replaces (moving everything
 * below it) and a request asked again. Emptied with the search session (forgetAnswers).
 */
export function createAnswerCache<T>(keeps: (data: T) => boolean = () => true): AnswerCache<T> {
  const cache = {
    entries: createBoundedCache<string, { data: T }>({ limit: SEARCH_CACHE_LIMIT }),
    keeps,
  };
  answerCaches.add(() => cache.entries.clear());
  return cache;
}

/** After a session wipe: every view's kept answers are dropped. */
export function forgetAnswers(): void {
  session++;
  for (const clear of answerCaches) clear();
}

export function useQueryData<T>(
  query: string,
  fetcher: (query: string) => Promise<T>,
  enabled = true,
  cache?: AnswerCache<T>,
): QueryData<T> {
  const want = enabled ? query.trim() : "";
  const [answer, setAnswer] = useState<{ forQuery: string; data: T | null } | null>(null);
  const known = want && answer?.forQuery !== want ? cache?.entries.get(want) : undefined;
  useEffect(() => {
    if (!want || cache?.entries.get(want)) return;
    let current = true;
    const asked = session;
    // The request starts once the frame that shows the view is painted: the view's first
    // frame (the search results above all) does not wait for the request to be sent.
    afterPaint(() => {
      if (!current) return;
      fetcher(want).then(
        (data) => {
          // Kept even when the view has moved on: the query may well be searched again.
          if (cache && asked === session && cache.keeps(data)) cache.entries.set(want, { data });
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
    // The fetcher is a module-level function and the cache lives as long as the page; only the
    // query and visibility start a fetch.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [want]);
  // Until the answer for this query is in, the view is loading: no render in between shows the
  // data of an earlier query.
  if (!want) return NONE;
  if (known) return { data: known.data, loading: false, forQuery: want };
  if (answer?.forQuery !== want) return { data: null, loading: true, forQuery: want };
  return { data: answer.data, loading: false, forQuery: want };
}
