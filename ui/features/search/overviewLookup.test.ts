import { describe, expect, it, vi } from "vitest";
import type { AiOverview, SearchResult } from "../../bridge/types";
import { shareOverview } from "./overviewLookup";
import { forgetAnswers } from "./useQueryData";

const result = (url: string) => ({ url, title: url }) as SearchResult;
const TOP = Array.from({ length: 12 }, (_, i) => result("https://r" + i + ".example/"));
const OVERVIEW = { directAnswer: "Tides follow the moon." } as AiOverview;

function counted(answer: () => Promise<AiOverview | null>) {
  const fetch = vi.fn((_q: string, _r: readonly SearchResult[]) => answer());
  return { fetch, ask: shareOverview(fetch) };
}

describe("shared overview requests", () => {
  it("asks once for the card and the summary of one search, under way or answered", async () => {
    const { fetch, ask } = counted(() => Promise.resolve(OVERVIEW));
    // The card passes every result, the summary the first ten.
    const [card, summary] = await Promise.all([ask("tides", TOP), ask("tides", TOP.slice(0, 10))]);
    expect(await ask("tides", TOP)).toBe(OVERVIEW);
    expect([card, summary]).toEqual([OVERVIEW, OVERVIEW]);
    expect(fetch).toHaveBeenCalledTimes(1);
  });

  it.each([
    ["another query", "moon", TOP],
    ["other leading results", "tides", TOP.slice(1)],
  ])("asks again for %s", async (_case, query, results) => {
    const { fetch, ask } = counted(() => Promise.resolve(OVERVIEW));
    await ask("tides", TOP);
    await ask(query, results);
    expect(fetch).toHaveBeenCalledTimes(2);
  });

  it.each([
    ["nothing to show", () => Promise.resolve(null)],
    ["a failed request", () => Promise.reject(new Error("down"))],
  ])("does not keep %s: the next search asks again", async (_case, answer) => {
    const { fetch, ask } = counted(answer);
    expect(await ask("tides", TOP)).toBeNull();
    expect(await ask("tides", TOP)).toBeNull();
    expect(fetch).toHaveBeenCalledTimes(2);
  });

  it("forgets every answer with the session", async () => {
    const { fetch, ask } = counted(() => Promise.resolve(OVERVIEW));
    await ask("tides", TOP);
    forgetAnswers();
    await ask("tides", TOP);
    expect(fetch).toHaveBeenCalledTimes(2);
  });
});
