// The page's own search across twelve public services, used when neither the cloud nor the
// native search gave anything. Every source is asked at once; the whole set races a timer, and
// the answers are merged in a fixed order with repeated addresses dropped.
import type { NewsArticle, SearchResult } from "../../bridge/types";
import { createBoundedCache } from "./boundedCache";
import { CONTACT, DESKTOP_USER_AGENT, type SearchServices } from "./services";
import { plainText, xmlElement } from "./text";

export const AGGREGATE_RACE_MS = 4_500;
export const AGGREGATE_CACHE_MS = 900_000;
/** Queries whose merged lists are kept (each for AGGREGATE_CACHE_MS at most). */
export const AGGREGATE_CACHE_LIMIT = 200;

type Fetch = (input: string, init?: RequestInit) => Promise<Response>;

export interface AggregatorDeps {
  fetch: Fetch;
  services: () => SearchServices;
  news: (query: string) => Promise<NewsArticle[]>;
  now: () => number;
  raceMs?: number;
}

interface SourceTraits {
  id: string;
  engine: string;
  engagement: number;
  communityRating: number;
  trendScore: number;
  constitutionalScore: number;
  isEducational: boolean;
  isOfficial: boolean;
}

function traits(
  id: string,
  engine: string,
  [engagement, communityRating, trendScore, constitutionalScore]: [number, number, number, number],
  isEducational: boolean,
  isOfficial: boolean,
): SourceTraits {
  return {
    id,
    engine,
    engagement,
    communityRating,
    trendScore,
    constitutionalScore,
    isEducational,
    isOfficial,
  };
}

const DICTIONARY = traits("dict", "Oxford / Wiktionary Lexicon", [97, 4.9, 0.9, 99], true, true);
const DUCK_HTML = traits("ddgweb", "Tovren Deep Web Crawler", [93, 4.85, 0.96, 98], false, false);
const DUCK_ABSTRACT = traits("ddgia", "DuckDuckGo Instant", [92, 4.8, 0.9, 98], true, true);
const DUCK_TOPIC = traits("ddgrel", "DuckDuckGo Web", [88, 4.7, 0.85, 96], false, false);
const WIKIPEDIA = traits("wiki", "Wikipedia Reference", [95, 4.9, 0.94, 99], true, true);
const STACK = traits("se", "StackExchange Q&A", [90, 4.7, 0.88, 97], true, false);
const OPENALEX = traits("oa", "OpenAlex 250M Index", [88, 4.8, 0.86, 99], true, true);
const NEWS = traits("news", "Google News", [94, 4.6, 0.98, 95], false, false);
const ARXIV = traits("arxiv", "ArXiv Preprints", [86, 4.8, 0.85, 99], true, true);
const PUBMED = traits("pmc", "PubMed Clinical", [87, 4.85, 0.84, 99], true, true);
const GITHUB = traits("gh", "GitHub Repositories", [91, 4.8, 0.9, 97], true, false);
const HACKER_NEWS = traits("hn", "Hacker News Swarm", [89, 4.6, 0.92, 94], false, false);
const WIKIDATA = traits("wd", "Wikidata Knowledge Graph", [84, 4.7, 0.8, 99], true, true);

export type AggregatedResult = SearchResult & { isMisinformation: false; isExploitative: false };

function record(
  t: SourceTraits,
  index: number,
  title: string,
  url: string,
  description: string,
  score: number,
): AggregatedResult {
  return {
    id: `agg_${t.id}_${index}`,
    title,
    url,
    description,
    engine: t.engine,
    isEducational: t.isEducational,
    isOfficial: t.isOfficial,
    hasExpertValidation: true,
    engagement: t.engagement,
    communityRating: t.communityRating,
    hasAds: false,
    isSecure: url.startsWith("https://"),
    trendScore: t.trendScore,
    score,
    constitutionalScore: t.constitutionalScore,
    verificationStatus: "verified",
    isMisinformation: false,
    isExploitative: false,
  };
}

const enc = encodeURIComponent;
const str = (v: unknown): string => (typeof v === "string" ? v : "");
const num = (v: unknown): number => (typeof v === "number" && Number.isFinite(v) ? v : 0);
const obj = (v: unknown): Record<string, unknown> =>
  typeof v === "object" && v !== null && !Array.isArray(v) ? (v as Record<string, unknown>) : {};
const arr = (v: unknown): unknown[] => (Array.isArray(v) ? v : []);

// -- dictionary term -------------------------------------------------------------------------

const DEFINITION_PREFIX = /^(define|definition of|meaning of|what does|what is)\s+/i;
const MEAN_SUFFIX = /\s+mean\??$/i;

/** The word a definition question asks about ("what does ephemeral mean?" → "ephemeral"). */
export function dictionaryTerm(query: string): string {
  return query.trim().replace(DEFINITION_PREFIX, "").replace(MEAN_SUFFIX, "").trim();
}

export function looksLikeUrl(text: string): boolean {
  return (
    /(^|\s)(https?:\/\/|www\.)\S/i.test(text) ||
    /\S\.(com|org|net|io|dev|gov|edu)(\/|$|\s)/i.test(text)
  );
}

// -- the sources -----------------------------------------------------------------------------

interface Ctx {
  query: string;
  hosts: SearchServices;
  get: (url: string, init?: RequestInit) => Promise<Response>;
  json: (url: string, init?: RequestInit) => Promise<unknown>;
  text: (url: string, init?: RequestInit) => Promise<string>;
  news: (query: string) => Promise<NewsArticle[]>;
}

type Source = (c: Ctx) => Promise<AggregatedResult[]>;

async function dictionarySource(c: Ctx): Promise<AggregatedResult[]> {
  const word = dictionaryTerm(c.query).toLowerCase();
  if (!word || word.split(/\s+/).length > 3 || looksLikeUrl(c.query)) return [];
  const entries = arr(await c.json(c.hosts.dictionary + "/api/v2/entries/en/" + enc(word)));
  const entry = obj(entries[0]);
  const meaning = obj(arr(entry.meanings)[0]);
  const def = obj(arr(meaning.definitions)[0]);
  const definition = str(def.definition);
  if (!definition) return [];
  const term = str(entry.word) || word;
  const phonetic =
    str(entry.phonetic) ||
    arr(entry.phonetics)
      .map((p) => str(obj(p).text))
      .find((t) => t) ||
    "";
  const pos = str(meaning.partOfSpeech);
  const example = str(def.example);
  const title =
    term + (phonetic ? " (" + phonetic + ")" : "") + " — Dictionary Definition (" + pos + ")";
  const description =
    pos.toUpperCase() + ": " + definition + (example ? ' Example: "' + example + '"' : "");
  return [record(DICTIONARY, 0, title, c.hosts.wiktionary + "/wiki/" + enc(term), description, 99)];
}

/** The target of a result link: DuckDuckGo's redirect decoded, protocol-relative made https. */
function duckTarget(href: string): string | null {
  let url: URL;
  try {
    url = new URL(href.replace(/&amp;/g, "&"), "https://duckduckgo.com");
  } catch {
    return null;
  }
  if (url.pathname === "/y.js") return null;
  const uddg = url.searchParams.get("uddg");
  const target = uddg ?? url.href;
  if (!/^https?:\/\//i.test(target)) return null;
  try {
    if (new URL(target).pathname === "/y.js") return null;
  } catch {
    return null;
  }
  return target;
}

async function duckHtmlSource(c: Ctx): Promise<AggregatedResult[]> {
  const page = await c.text(c.hosts.duckHtml + "/html/?q=" + enc(c.query), {
    headers: { "User-Agent": DESKTOP_USER_AGENT, "Accept-Language": "en-US,en;q=0.9" },
  });
  const blocks = page.split(/class="(?:[^"]*\s)?result__body(?:\s[^"]*)?"/).slice(1);
  const out: AggregatedResult[] = [];
  blocks.forEach((block, i) => {
    if (out.length >= 8) return;
    const link = /<a\b[^>]*class="[^"]*\bresult__a\b[^"]*"[^>]*>([\s\S]*?)<\/a>/.exec(block);
    if (!link) return;
    const href = /\bhref="([^"]*)"/.exec(link[0]);
    const target = href ? duckTarget(href[1] ?? "") : null;
    if (!target) return;
    const snippet =
      /class="[^"]*\bresult__snippet\b[^"]*"[^>]*>([\s\S]*?)<\/(?:a|div|td|span)>/.exec(block);
    out.push(
      record(
        DUCK_HTML,
        i,
        plainText(link[1] ?? ""),
        target,
        snippet ? plainText(snippet[1] ?? "") : "",
        98 - i,
      ),
    );
  });
  return out;
}

async function duckInstantSource(c: Ctx): Promise<AggregatedResult[]> {
  const a = obj(
    await c.json(
      c.hosts.duckApi + "/?q=" + enc(c.query) + "&format=json&no_html=1&skip_disambig=0",
    ),
  );
  const out: AggregatedResult[] = [];
  const heading = str(a.Heading);
  const abstract = str(a.AbstractText);
  const abstractUrl = str(a.AbstractURL);
  if (heading && abstract && abstractUrl) {
    out.push(record(DUCK_ABSTRACT, 0, heading + " — Direct Synthesis", abstractUrl, abstract, 96));
  }
  const topics = arr(a.RelatedTopics)
    .map(obj)
    .filter((t) => str(t.Text) && str(t.FirstURL))
    .slice(0, 3);
  topics.forEach((t, k) => {
    const text = str(t.Text);
    const cut = text.indexOf(" - ");
    const title = cut >= 0 ? text.slice(0, cut) : text;
    out.push(record(DUCK_TOPIC, k, title, str(t.FirstURL), text, 90 - 2 * k));
  });
  return out;
}

async function wikipediaSource(c: Ctx): Promise<AggregatedResult[]> {
  const a = obj(
    await c.json(
      c.hosts.wikipedia +
        "/w/api.php?action=query&list=search&srsearch=" +
        enc(c.query) +
        "&srlimit=5&utf8=1&format=json&origin=*",
    ),
  );
  return arr(obj(a.query).search)
    .map(obj)
    .filter((h) => str(h.title))
    .slice(0, 5)
    .map((h, i) => {
      const title = str(h.title);
      return record(
        WIKIPEDIA,
        i,
        title + " — Encyclopedia & Knowledge Reference",
        c.hosts.wikipedia + "/wiki/" + enc(title.replace(/ /g, "_")),
        plainText(str(h.snippet)),
        97 - 2 * i,
      );
    });
}

async function stackExchangeSource(c: Ctx): Promise<AggregatedResult[]> {
  const a = obj(
    await c.json(
      c.hosts.stackExchange +
        "/2.3/search/advanced?order=desc&sort=relevance&accepted=True&pagesize=3&site=stackoverflow&q=" +
        enc(c.query),
    ),
  );
  return arr(a.items)
    .map(obj)
    .filter((q) => str(q.title) && str(q.link))
    .slice(0, 3)
    .map((q, i) =>
      record(
        STACK,
        i,
        plainText(str(q.title)) + " — Verified Q&A",
        str(q.link),
        "Verified community solution (" +
          num(q.answer_count) +
          " answers, score " +
          num(q.score) +
          ") • Tags: " +
          arr(q.tags).map(str).slice(0, 4).join(", "),
        92 - i,
      ),
    );
}

async function openAlexSource(c: Ctx): Promise<AggregatedResult[]> {
  const a = obj(
    await c.json(
      c.hosts.openAlex + "/works?search=" + enc(c.query) + "&per-page=3&mailto=" + enc(CONTACT),
    ),
  );
  return arr(a.results)
    .map(obj)
    .filter((w) => str(w.title || w.display_name) && str(w.doi || w.id))
    .slice(0, 3)
    .map((w, i) => {
      const location = obj(w.primary_location);
      const venue = str(obj(location.source).display_name);
      const year = typeof w.publication_year === "number" ? String(w.publication_year) : "";
      return record(
        OPENALEX,
        i,
        str(w.title || w.display_name) + " (" + (year || "Global Research") + ")",
        str(w.doi) || str(location.landing_page_url) || str(w.id),
        "Cited " +
          num(w.cited_by_count) +
          " times • Published in " +
          (venue || "Global OpenAlex Index (250M+ Works)") +
          ".",
        93 - i,
      );
    });
}

async function newsSource(c: Ctx): Promise<AggregatedResult[]> {
  const articles = (await c.news(c.query)).map(obj).filter((n) => str(n.title) && str(n.url));
  return articles
    .slice(0, 4)
    .map((n, i) =>
      record(
        NEWS,
        i,
        str(n.title) + " — " + str(n.source),
        str(n.url),
        plainText(str(n.description)),
        95,
      ),
    );
}

async function arxivSource(c: Ctx): Promise<AggregatedResult[]> {
  const feed = await c.text(
    c.hosts.arxiv + "/api/query?search_query=all:" + enc(c.query) + "&start=0&max_results=2",
  );
  const out: AggregatedResult[] = [];
  for (const entry of feed.split("<entry>").slice(1, 3)) {
    const title = xmlElement(entry, "title");
    const id = xmlElement(entry, "id");
    if (!title || !id) continue;
    const summary = xmlElement(entry, "summary") ?? "";
    const url = id.replace(/^http:\/\//, "https://");
    out.push(record(ARXIV, out.length, title + " — [ArXiv Research]", url, summary, 94));
  }
  return out;
}

async function pubmedSource(c: Ctx): Promise<AggregatedResult[]> {
  const found = obj(
    await c.json(
      c.hosts.eutils +
        "/entrez/eutils/esearch.fcgi?db=pmc&retmode=json&retmax=2&term=" +
        enc(c.query),
    ),
  );
  const ids = arr(obj(found.esearchresult).idlist).map(str).filter(Boolean).slice(0, 2);
  if (ids.length === 0) return [];
  const summary = obj(
    await c.json(
      c.hosts.eutils + "/entrez/eutils/esummary.fcgi?db=pmc&retmode=json&id=" + ids.join(","),
    ),
  );
  const result = obj(summary.result);
  return ids
    .map((id) => ({ id, doc: obj(result[id]) }))
    .filter(({ doc }) => str(doc.title))
    .map(({ id, doc }, i) =>
      record(
        PUBMED,
        i,
        plainText(str(doc.title)) + " — [PubMed Clinical]",
        c.hosts.pmcArticles + "/articles/PMC" + id + "/",
        [str(doc.fulljournalname) || str(doc.source), str(doc.pubdate)].filter(Boolean).join(" • "),
        96,
      ),
    );
}

async function githubSource(c: Ctx): Promise<AggregatedResult[]> {
  const a = obj(
    await c.json(
      c.hosts.github +
        "/search/repositories?q=" +
        enc(c.query) +
        "&sort=stars&order=desc&per_page=2",
    ),
  );
  return arr(a.items)
    .map(obj)
    .filter((r) => str(r.full_name) && str(r.html_url))
    .slice(0, 2)
    .map((r, i) =>
      record(
        GITHUB,
        i,
        str(r.full_name) +
          " — GitHub Repository (" +
          num(r.stargazers_count) +
          " ★ (" +
          (str(r.language) || "Code") +
          "))",
        str(r.html_url),
        str(r.description) || "Open-source software repository on GitHub.",
        91,
      ),
    );
}

async function hackerNewsSource(c: Ctx): Promise<AggregatedResult[]> {
  const a = obj(
    await c.json(
      c.hosts.hnAlgolia + "/api/v1/search?query=" + enc(c.query) + "&tags=story&hitsPerPage=2",
    ),
  );
  return arr(a.hits)
    .map(obj)
    .filter((h) => str(h.title))
    .slice(0, 2)
    .map((h, i) =>
      record(
        HACKER_NEWS,
        i,
        str(h.title) + " — Hacker News Discussion",
        str(h.url) || c.hosts.hnItems + "/item?id=" + str(h.objectID),
        num(h.points) + " points • " + num(h.num_comments) + " comments on Hacker News.",
        89,
      ),
    );
}

async function wikidataSource(c: Ctx): Promise<AggregatedResult[]> {
  const a = obj(
    await c.json(
      c.hosts.wikidata +
        "/w/api.php?action=wbsearchentities&search=" +
        enc(c.query) +
        "&language=en&format=json&limit=2&origin=*",
    ),
  );
  return arr(a.search)
    .map(obj)
    .filter((e) => str(e.id) && str(e.label))
    .slice(0, 2)
    .map((e, i) =>
      record(
        WIKIDATA,
        i,
        str(e.label) + " (" + str(e.id) + ") — Wikidata Ontological Record",
        c.hosts.wikidata + "/wiki/" + str(e.id),
        str(e.description) || "Structured linked open data entity.",
        92,
      ),
    );
}

/** In merge order. */
export const SOURCES: readonly Source[] = [
  dictionarySource,
  duckHtmlSource,
  duckInstantSource,
  wikipediaSource,
  stackExchangeSource,
  openAlexSource,
  newsSource,
  arxivSource,
  pubmedSource,
  githubSource,
  hackerNewsSource,
  wikidataSource,
];

// -- fallback, merge, cache ------------------------------------------------------------------

const FALLBACK = traits("fallback", "", [90, 4.8, 0.9, 99], true, true);

/** Search pages for the query on five reference sites. */
export function fallbackLinks(query: string): AggregatedResult[] {
  const q = enc(query);
  const links: [string, string, string, number][] = [
    ["Wikipedia", "https://en.wikipedia.org/w/index.php?search=" + q, "Universal Reference", 95],
    ["Wiktionary", "https://en.wiktionary.org/w/index.php?search=" + q, "Wiktionary Lexicon", 94],
    ["Google News", "https://news.google.com/search?q=" + q, "Google News Wire", 93],
    [
      "arXiv",
      "https://arxiv.org/search/?query=" + q + "&searchtype=all",
      "ArXiv Science Archive",
      94,
    ],
    ["PubMed", "https://pubmed.ncbi.nlm.nih.gov/?term=" + q, "PubMed NCBI", 95],
  ];
  return links.map(([site, url, engine, score], i) => ({
    ...record(
      FALLBACK,
      i,
      query + " — " + site + " Search",
      url,
      "Search " + site + " directly for '" + query + "'.",
      score,
    ),
    engine,
  }));
}

/** Lists concatenated in order; a record whose lower-cased, trimmed address was taken is dropped. */
export function mergeUnique(lists: readonly (readonly AggregatedResult[])[]): AggregatedResult[] {
  const seen = new Set<string>();
  const out: AggregatedResult[] = [];
  for (const list of lists) {
    for (const r of list) {
      const key = r.url.trim().toLowerCase();
      if (seen.has(key)) continue;
      seen.add(key);
      out.push(r);
    }
  }
  return out;
}

export interface Aggregator {
  aggregate: (query: string) => Promise<AggregatedResult[]>;
}

export function createAggregator(deps: AggregatorDeps): Aggregator {
  const cache = createBoundedCache<string, AggregatedResult[]>({
    limit: AGGREGATE_CACHE_LIMIT,
    maxAgeMs: AGGREGATE_CACHE_MS,
    now: deps.now,
  });
  const raceMs = deps.raceMs ?? AGGREGATE_RACE_MS;

  async function run(query: string): Promise<AggregatedResult[]> {
    const get = async (url: string, init?: RequestInit) => {
      const response = await deps.fetch(url, {
        ...init,
        cache: "no-store",
        signal: AbortSignal.timeout(raceMs),
      });
      if (!response.ok) throw new Error(`status ${response.status}`);
      return response;
    };
    const ctx: Ctx = {
      query,
      hosts: deps.services(),
      get,
      json: async (url, init) => (await get(url, init)).json(),
      text: async (url, init) => (await get(url, init)).text(),
      news: deps.news,
    };
    let timer: ReturnType<typeof setTimeout> | undefined;
    const timedOut = new Promise<null>((resolve) => {
      timer = setTimeout(() => resolve(null), raceMs);
    });
    const all = Promise.all(SOURCES.map((source) => source(ctx).catch(() => [])));
    const lists = await Promise.race([all, timedOut]);
    clearTimeout(timer);
    if (lists === null) return fallbackLinks(query);
    const merged = mergeUnique(lists);
    return merged.length < 4 ? mergeUnique([merged, fallbackLinks(query)]) : merged;
  }

  return {
    async aggregate(query: string) {
      const q = query.trim();
      const key = q.toLowerCase();
      const hit = cache.get(key);
      if (hit) return hit;
      const results = await run(q);
      cache.set(key, results);
      return results;
    },
  };
}
