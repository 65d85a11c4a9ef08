// One request for a search's AI overview, shared by the overview card and the background summary
// of the same search: both ask for the same query with the same leading results, often within
// the same frame.
import { fetchAiOverview } from "../../bridge/commands";
import type { AiOverview, SearchResult } from "../../bridge/types";
import { createAnswerCache } from "./useQueryData";

export type OverviewFetch = (
  query: string,
  results: readonly SearchResult[],
) => Promise<AiOverview | null>;

// Neither the native command nor the cloud reads more of the results than these.
const LEADING_RESULTS = 10;

/**
 * `fetch` asked once per query and leading results: a request under way or answered is shared.
 * An answer with nothing to show is not kept, so the next search of it asks again; a session
 * wipe forgets them all, like the views' answers.
 */
export function shareOverview(fetch: OverviewFetch): OverviewFetch {
  const asked = createAnswerCache<Promise<AiOverview | null>>();
  return (query, results) => {
    const key = [query, ...results.slice(0, LEADING_RESULTS).map((r) => r.url)].join("\u0000");
    const known = asked.entries.get(key);
    if (known) return known.data;
    const pending = fetch(query, results).catch(() => null);
    asked.entries.set(key, { data: pending });
    void pending.then((overview) => {
      if (!overview && asked.entries.get(key)?.data === pending) asked.entries.delete(key);
    });
    return pending;
  };
}

export const askOverview = shareOverview(fetchAiOverview);
