import { readFileSync } from "node:fs";
import { describe, expect, it, vi } from "vitest";
import {
  AGGREGATE_CACHE_LIMIT,
  createAggregator,
  dictionaryTerm,
  fallbackLinks,
  type AggregatorDeps,
  type AggregatedResult,
} from "./aggregator";
import { DEFAULT_SERVICES } from "./services";
import { obtainResults } from "./results";

const real = (name: string) =>
  readFileSync(new URL(`../../../fixtures/real/${name}`, import.meta.url), "utf8");

type Route = (url: URL) => string | object | undefined;

// A fetch that answers from a routing function; anything it does not know is a 404.
function fakeFetch(route: Route) {
  return vi.fn(async (input: string) => {
    const body = route(new URL(input));
    if (body === undefined) return new Response("no", { status: 404 });
    return new Response(typeof body === "string" ? body : JSON.stringify(body), { status: 200 });
  });
}

function deps(fetch: AggregatorDeps["fetch"], more: Partial<AggregatorDeps> = {}): AggregatorDeps {
  return {
    fetch,
    services: () => DEFAULT_SERVICES,
    news: async () => [],
    now: () => 1_000,
    ...more,
  };
}

const host = (u: string) => new URL(u).host;

describe("aggregator", () => {
  it("reads the real answers of GitHub, Hacker News, arXiv and Wikidata, in the table's order", async () => {
    const fetch = fakeFetch((u) => {
      if (u.host === host(DEFAULT_SERVICES.github))
        return real("github-search-repositories-language-python.json");
      if (u.host === host(DEFAULT_SERVICES.hnAlgolia))
        return real("hn-algolia-search-deep-learning.json");
      if (u.host === host(DEFAULT_SERVICES.arxiv)) return real("arxiv-query-testing.atom.xml");
      if (u.host === host(DEFAULT_SERVICES.wikidata))
        return real("wikidata-wbsearchentities-abc.json");
      return undefined;
    });
    const out = await createAggregator(deps(fetch)).aggregate("testing ideas now please");
    expect(out.map((r) => [r.engine, r.title, r.url])).toEqual([
      [
        "ArXiv Preprints",
        "Testing Deep Learning Models: A First Comparative Study of Multiple Testing Techniques — [ArXiv Research]",
        "https://arxiv.org/abs/2202.12139v1",
      ],
      [
        "ArXiv Preprints",
        "Towards Explainable Test Case Prioritisation with Learning-to-Rank Models — [ArXiv Research]",
        "https://arxiv.org/abs/2405.13786v1",
      ],
      [
        "GitHub Repositories",
        "kennethreitz/legit — GitHub Repository (3036 ★ (Python))",
        "https://github.com/kennethreitz/legit",
      ],
      [
        "GitHub Repositories",
        "RuudBurger/CouchPotatoV1 — GitHub Repository (1062 ★ (Python))",
        "https://github.com/RuudBurger/CouchPotatoV1",
      ],
      [
        "Hacker News Swarm",
        "The Limitations of Deep Learning — Hacker News Discussion",
        "https://blog.keras.io/the-limitations-of-deep-learning.html",
      ],
      [
        "Hacker News Swarm",
        "Learn TensorFlow and deep learning, without a Ph.D. — Hacker News Discussion",
        "https://cloud.google.com/blog/big-data/2017/01/learn-tensorflow-and-deep-learning-without-a-phd",
      ],
      [
        "Wikidata Knowledge Graph",
        "American Broadcasting Company (Q169889) — Wikidata Ontological Record",
        "https://www.wikidata.org/wiki/Q169889",
      ],
      [
        "Wikidata Knowledge Graph",
        "ABC (Q286874) — Wikidata Ontological Record",
        "https://www.wikidata.org/wiki/Q286874",
      ],
    ]);
    for (const r of out) {
      expect(r).toMatchObject({
        hasExpertValidation: true,
        hasAds: false,
        verificationStatus: "verified",
        isSecure: true,
      });
    }
    // The query's words were more than three: the dictionary was never asked.
    expect(fetch.mock.calls.some(([u]) => u.includes("/api/v2/entries/"))).toBe(false);
    // Every request bypasses the HTTP cache and carries a time-out.
    for (const [, init] of fetch.mock.calls as unknown as [string, RequestInit][]) {
      expect(init.cache).toBe("no-store");
      expect(init.signal).toBeInstanceOf(AbortSignal);
    }
  });

  it("keeps the earlier source's record when two give the same address", async () => {
    const fetch = fakeFetch((u) => {
      if (u.host === host(DEFAULT_SERVICES.wikipedia))
        return { query: { search: [{ title: "Rust", snippet: "a <b>language</b> &amp; more" }] } };
      if (u.host === host(DEFAULT_SERVICES.github))
        return {
          items: [
            {
              full_name: "a/b",
              html_url: " HTTPS://EN.WIKIPEDIA.ORG/wiki/Rust ",
              stargazers_count: 1,
            },
            {
              full_name: "c/d",
              html_url: "https://github.com/c/d",
              stargazers_count: 2,
              language: null,
            },
          ],
        };
      if (u.host === host(DEFAULT_SERVICES.hnAlgolia))
        return { hits: [{ title: "Ask HN", objectID: "42", points: 3, num_comments: 4 }] };
      return undefined;
    });
    const out = await createAggregator(deps(fetch)).aggregate("rust");
    expect(out.slice(0, 3).map((r) => [r.engine, r.url, r.description])).toEqual([
      ["Wikipedia Reference", "https://en.wikipedia.org/wiki/Rust", "a language & more"],
      [
        "GitHub Repositories",
        "https://github.com/c/d",
        "Open-source software repository on GitHub.",
      ],
      [
        "Hacker News Swarm",
        "https://news.ycombinator.com/item?id=42",
        "3 points • 4 comments on Hacker News.",
      ],
    ]);
    // Three records are fewer than four: the five fallback links follow.
    expect(out.slice(3).map((r) => r.engine)).toEqual(fallbackLinks("rust").map((r) => r.engine));
  });

  it("answers exactly the five fallback links when every source fails", async () => {
    const out = await createAggregator(deps(fakeFetch(() => undefined))).aggregate("quasar");
    expect(out).toEqual(fallbackLinks("quasar"));
    expect(out.map((r) => [r.engine, r.score])).toEqual([
      ["Universal Reference", 95],
      ["Wiktionary Lexicon", 94],
      ["Google News Wire", 93],
      ["ArXiv Science Archive", 94],
      ["PubMed NCBI", 95],
    ]);
  });

  it("answers the fallback links when the sources are still busy as the timer fires", async () => {
    vi.useFakeTimers();
    try {
      const hang = vi.fn(() => new Promise<Response>(() => {}));
      const pending = createAggregator(deps(hang, { news: () => new Promise(() => {}) })).aggregate(
        "slow",
      );
      await vi.advanceTimersByTimeAsync(4_499);
      let settled = false;
      void pending.then(() => (settled = true));
      await Promise.resolve();
      expect(settled).toBe(false);
      await vi.advanceTimersByTimeAsync(1);
      expect(await pending).toEqual(fallbackLinks("slow"));
    } finally {
      vi.useRealTimers();
    }
  });

  it("caches a list for fifteen minutes under the lower-cased query", async () => {
    let now = 0;
    const fetch = fakeFetch(() => undefined);
    const agg = createAggregator(deps(fetch, { now: () => now }));
    await agg.aggregate("Quasar");
    const calls = fetch.mock.calls.length;
    now = 899_999;
    expect(await agg.aggregate("  quasar ")).toEqual(fallbackLinks("Quasar"));
    expect(fetch.mock.calls.length).toBe(calls);
    now = 900_000;
    await agg.aggregate("quasar");
    expect(fetch.mock.calls.length).toBe(2 * calls);
  });

  it("keeps a bounded number of lists: the least recently asked query is asked again", async () => {
    const fetch = fakeFetch(() => undefined);
    const agg = createAggregator(deps(fetch));
    const perQuery = () => fetch.mock.calls.length;
    await agg.aggregate("q 0");
    const each = perQuery();
    for (let i = 1; i <= AGGREGATE_CACHE_LIMIT; i++) await agg.aggregate("q " + i);
    await agg.aggregate("q 1");
    expect(fetch.mock.calls.length).toBe((AGGREGATE_CACHE_LIMIT + 1) * each);
    await agg.aggregate("q 0");
    expect(fetch.mock.calls.length).toBe((AGGREGATE_CACHE_LIMIT + 2) * each);
  });

  it("reads DuckDuckGo's result page: redirects decoded, ads and non-web targets skipped", async () => {
    const block = (href: string, title: string, snippet: string) =>
      `<div class="result results_links"><div class="links_main result__body"><h2><a rel="nofollow" class="result__a" href="${href}">${title}</a></h2><a class="result__snippet" href="${href}">${snippet}</a></div></div>`;
    const page =
      '<html><body class="result__body-less">' +
      block(
        "//duckduckgo.com/l/?uddg=https%3A%2F%2Fexample.org%2Fa%3Fx%3D1&amp;rut=abc",
        "<b>Example</b> A",
        "First &amp; best",
      ) +
      block("https://duckduckgo.com/y.js?ad_provider=x&amp;u3=1", "Sponsored", "ad") +
      block("//duckduckgo.com/l/?uddg=javascript%3Aalert(1)", "Bad", "bad") +
      block("https://example.net/b", "Example B", "Second") +
      "</body></html>";
    let headers: HeadersInit | undefined;
    const fetch = vi.fn(async (input: string, init?: RequestInit) => {
      if (new URL(input).host !== host(DEFAULT_SERVICES.duckHtml))
        return new Response("", { status: 500 });
      headers = init?.headers;
      return new Response(page);
    });
    const out = await createAggregator(deps(fetch)).aggregate("example words here again");
    expect(out.slice(0, 2).map((r) => [r.title, r.url, r.description, r.score, r.engine])).toEqual([
      ["Example A", "https://example.org/a?x=1", "First & best", 98, "Tovren Deep Web Crawler"],
      ["Example B", "https://example.net/b", "Second", 95, "Tovren Deep Web Crawler"],
    ]);
    expect(headers).toMatchObject({ "Accept-Language": "en-US,en;q=0.9" });
  });

  it("asks the dictionary for the word of a definition question", async () => {
    const fetch = fakeFetch((u) => {
      if (u.pathname === "/api/v2/entries/en/ephemeral")
        return [
          {
            word: "ephemeral",
            phonetic: "/əˈfɛm(ə)rəl/",
            meanings: [
              {
                partOfSpeech: "adjective",
                definitions: [
                  { definition: "Lasting a very short time.", example: "fashions are ephemeral" },
                ],
              },
            ],
          },
        ];
      return undefined;
    });
    const [first] = await createAggregator(deps(fetch)).aggregate("What does ephemeral mean?");
    expect(first).toMatchObject({
      title: "ephemeral (/əˈfɛm(ə)rəl/) — Dictionary Definition (adjective)",
      url: "https://en.wiktionary.org/wiki/ephemeral",
      description: 'ADJECTIVE: Lasting a very short time. Example: "fashions are ephemeral"',
      engine: "Oxford / Wiktionary Lexicon",
      score: 99,
    });
    expect(dictionaryTerm("definition of  serendipity")).toBe("serendipity");
  });

  it("takes the first four news articles", async () => {
    const news = Array.from({ length: 6 }, (_, i) => ({
      title: "Story " + i,
      source: "Wire",
      url: "https://news.example/" + i,
      description: "<b>d</b>",
    }));
    const out = await createAggregator(
      deps(
        fakeFetch(() => undefined),
        { news: async () => news },
      ),
    ).aggregate("x y z w");
    expect(out.filter((r) => r.engine === "Google News").map((r) => r.title)).toEqual([
      "Story 0 — Wire",
      "Story 1 — Wire",
      "Story 2 — Wire",
      "Story 3 — Wire",
    ]);
  });
});

describe("obtaining results", () => {
  const one = { id: "w", title: "T", url: "http://x.test/", description: "", engine: "Wikipedia" };
  const sources = (over: object) => ({
    searchWeb: async () => [],
    aggregate: async () => [] as AggregatedResult[],
    encyclopedia: "https://en.wikipedia.org",
    ...over,
  });

  it("uses the web search when it answers, normalised", async () => {
    const aggregate = vi.fn();
    const out = await obtainResults("q", sources({ searchWeb: async () => [one], aggregate }));
    expect(out).toMatchObject([{ id: "w", isSecure: false, constitutionalScore: 88 }]);
    expect(aggregate).not.toHaveBeenCalled();
  });

  it("falls back to the aggregator on an empty list, and to one archival record on a throw", async () => {
    const agg = fallbackLinks("q");
    expect(await obtainResults("q", sources({ aggregate: async () => agg }))).toHaveLength(5);
    const out = await obtainResults(
      "New York",
      sources({
        searchWeb: async () => {
          throw new Error("x");
        },
      }),
    );
    expect(out).toMatchObject([
      {
        title: "New York — Keelstone Intelligence Record",
        url: "https://en.wikipedia.org/wiki/New_York",
        description:
          "Verified public domain archival intelligence and constitutional documentation for 'New York'.",
        engine: "Keelstone Engine",
        score: 95,
      },
    ]);
  });
});
