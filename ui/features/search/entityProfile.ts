// Entity dossiers: a few built-in profiles, otherwise one filled from the encyclopedia's page
// summary of the best search hit with a template for the query's domain.
import { createBoundedCache } from "./boundedCache";
import { classifyQueryDomain, DOMAIN_INFO, type QueryDomain } from "./queryDomain";
import type { SearchServices } from "./services";

export interface TimelineEntry {
  year: string;
  event: string;
}

export interface LensFraming {
  framing: "neutral" | "optimistic" | "critical" | "emotional" | "global";
  title: string;
  summary: string;
  biasScore: number;
}

export interface EntityProfile {
  name: string;
  type: string;
  verified: boolean;
  lastUpdated: string;
  summary: string;
  extract?: string;
  identity: { fullName: string; notableFor: string; portraitUrl: string | null; roles: string[] };
  insideStory: {
    summary: string;
    genesis: string;
    breakthrough: string;
    historicalImportance: string;
  };
  quotes: string[];
  timeline: TimelineEntry[];
  canonicalCreations: string[];
  realityLens: LensFraming[];
  knowledgeGraph: { name: string; relation: string }[];
  officialPortals: { label: string; url: string }[];
  courses: string[];
  memorabilia: string[];
  books: string[];
  films: string[];
  museums: string[];
  exhibitions: string[];
}

type Seed = Pick<EntityProfile, "name" | "type" | "summary" | "identity" | "insideStory"> &
  Partial<EntityProfile>;

function lens(name: string, neutral: string): LensFraming[] {
  return [
    { framing: "neutral", title: "Neutral Record", summary: neutral, biasScore: 0.05 },
    {
      framing: "optimistic",
      title: "Optimistic Reading",
      summary: `${name} is read as a force that widened what people thought possible.`,
      biasScore: 0.35,
    },
    {
      framing: "critical",
      title: "Critical Reading",
      summary: `Critics weigh ${name}'s costs, controversies and the claims that did not hold.`,
      biasScore: 0.4,
    },
    {
      framing: "emotional",
      title: "Human Story",
      summary: `Behind ${name} are people, risks taken and moments of doubt and triumph.`,
      biasScore: 0.3,
    },
    {
      framing: "global",
      title: "Global Perspective",
      summary: `Outside its home region, ${name} is seen through local histories and priorities.`,
      biasScore: 0.2,
    },
  ];
}

function profile(seed: Seed): EntityProfile {
  return {
    verified: true,
    lastUpdated: "2026-01-01",
    quotes: [],
    timeline: [],
    canonicalCreations: [],
    realityLens: lens(seed.name, seed.summary),
    knowledgeGraph: [],
    officialPortals: [],
    courses: [],
    memorabilia: [],
    books: [],
    films: [],
    museums: [],
    exhibitions: [],
    ...seed,
  };
}

// Keys are lower-case names; a query matches when it equals, contains or is contained in a key.
const KNOWLEDGE_BASE: Record<string, EntityProfile> = {
  "albert einstein": profile({
    name: "Albert Einstein",
    type: "person",
    summary:
      "German-born theoretical physicist who developed the theory of relativity, one of the two pillars of modern physics.",
    identity: {
      fullName: "Albert Einstein",
      notableFor: "Theory of relativity; mass–energy equivalence",
      portraitUrl: null,
      roles: ["Theoretical physicist", "Nobel laureate"],
    },
    insideStory: {
      summary: "A patent clerk in Bern who rewrote the laws of space, time and light.",
      genesis: "Born in Ulm in 1879, he taught himself geometry and calculus as a boy.",
      breakthrough:
        "In 1905, his 'miracle year', he published four papers on the photoelectric effect, Brownian motion, special relativity and E = mc².",
      historicalImportance:
        "General relativity (1915) remains the description of gravity used to this day, from GPS satellites to gravitational waves.",
    },
    quotes: ["Imagination is more important than knowledge."],
    timeline: [
      { year: "1879", event: "Born in Ulm, Kingdom of Württemberg" },
      { year: "1905", event: "Annus mirabilis papers, including special relativity" },
      { year: "1915", event: "Completes the general theory of relativity" },
      { year: "1921", event: "Nobel Prize in Physics for the photoelectric effect" },
      { year: "1955", event: "Dies in Princeton, New Jersey" },
    ],
    canonicalCreations: ["Special relativity", "General relativity", "E = mc²"],
    knowledgeGraph: [
      { name: "Max Planck", relation: "Contemporary" },
      { name: "Princeton University", relation: "Institute for Advanced Study" },
    ],
    books: ["Relativity: The Special and the General Theory"],
    museums: ["Einstein House, Bern"],
  }),
  "marie curie": profile({
    name: "Marie Curie",
    type: "person",
    summary:
      "Polish-French physicist and chemist, pioneer of research on radioactivity and the first person to win two Nobel Prizes.",
    identity: {
      fullName: "Maria Salomea Skłodowska-Curie",
      notableFor: "Radioactivity; discovery of polonium and radium",
      portraitUrl: null,
      roles: ["Physicist", "Chemist", "Nobel laureate"],
    },
    insideStory: {
      summary: "From a clandestine 'flying university' in Warsaw to two Nobel Prizes.",
      genesis: "Born in Warsaw in 1867, she studied in secret before moving to Paris.",
      breakthrough: "With Pierre Curie she discovered polonium and radium in 1898.",
      historicalImportance:
        "Her work founded nuclear physics and radiotherapy; she led mobile X-ray units in the First World War.",
    },
    timeline: [
      { year: "1867", event: "Born in Warsaw" },
      { year: "1898", event: "Discovers polonium and radium with Pierre Curie" },
      { year: "1903", event: "Nobel Prize in Physics" },
      { year: "1911", event: "Nobel Prize in Chemistry" },
    ],
    canonicalCreations: ["Theory of radioactivity", "Isolation of radium"],
    museums: ["Musée Curie, Paris"],
  }),
  photosynthesis: profile({
    name: "Photosynthesis",
    type: "science",
    summary:
      "The process by which plants, algae and some bacteria turn light, water and carbon dioxide into sugars and oxygen.",
    identity: {
      fullName: "Photosynthesis",
      notableFor: "The source of nearly all oxygen and food energy on Earth",
      portraitUrl: null,
      roles: ["Biochemical process"],
    },
    insideStory: {
      summary: "Light reactions split water; the Calvin cycle fixes carbon into sugar.",
      genesis: "Cyanobacteria began oxygenic photosynthesis more than 2.4 billion years ago.",
      breakthrough: "Jan Ingenhousz showed in 1779 that plants need light to refresh air.",
      historicalImportance: "The Great Oxidation Event it caused made complex life possible.",
    },
    timeline: [
      { year: "1779", event: "Ingenhousz shows light is required" },
      { year: "1950s", event: "Melvin Calvin maps the carbon-fixation cycle" },
    ],
  }),
};

function matchBuiltIn(name: string): EntityProfile | null {
  const key = name.trim().toLowerCase();
  if (!key) return null;
  for (const [entry, p] of Object.entries(KNOWLEDGE_BASE)) {
    if (key === entry || key.includes(entry) || entry.includes(key)) return p;
  }
  return null;
}

// Template texts per domain for profiles filled from the encyclopedia.
const TEMPLATES: Record<QueryDomain, { genesis: string; importance: string; role: string }> = {
  person: {
    genesis: "Early life, formation and the circumstances that shaped a public life.",
    importance: "A figure whose work and choices continue to shape their field.",
    role: "Public figure",
  },
  company: {
    genesis: "Founded to solve one problem, then grown into a wider enterprise.",
    importance: "An enterprise whose products and decisions move markets and habits.",
    role: "Enterprise",
  },
  medicine: {
    genesis: "Identified and described through clinical observation and research.",
    importance: "Relevant to public health, treatment choices and ongoing clinical study.",
    role: "Medical subject",
  },
  science: {
    genesis: "Described through observation, experiment and theory over time.",
    importance: "A building block of the modern scientific picture of the world.",
    role: "Scientific subject",
  },
  word: {
    genesis: "A term with its own origin, history of use and shifts in meaning.",
    importance: "A concept people use to describe and reason about the world.",
    role: "Concept",
  },
  music_artist: {
    genesis: "A musical path that began with early influences and first recordings.",
    importance: "An artist whose work left a mark on listeners and other musicians.",
    role: "Musical artist",
  },
  fashion_brand: {
    genesis: "A house founded on a signature vision of craft and style.",
    importance: "A maison that helped define the language of modern fashion.",
    role: "Fashion house",
  },
  institution: {
    genesis: "Established with a public mission and a founding charter.",
    importance: "An institution whose decisions and research reach far beyond its walls.",
    role: "Institution",
  },
  general: {
    genesis: "The origins and early record of the subject.",
    importance: "Why the subject matters and where it fits in wider knowledge.",
    role: "Subject",
  },
};

type Fetch = (input: string, init?: RequestInit) => Promise<Response>;

async function getJson(fetchFn: Fetch, url: string): Promise<Record<string, unknown> | null> {
  const response = await fetchFn(url, { signal: AbortSignal.timeout(5_000) });
  if (!response.ok) return null;
  const body: unknown = await response.json();
  return typeof body === "object" && body !== null && !Array.isArray(body)
    ? (body as Record<string, unknown>)
    : null;
}

const str = (v: unknown): string => (typeof v === "string" ? v : "");

/** A profile from the encyclopedia's summary of the best search hit for the name, or null. */
async function fromEncyclopedia(
  name: string,
  type: string,
  hosts: SearchServices,
  fetchFn: Fetch,
): Promise<EntityProfile | null> {
  const wiki = hosts.wikipedia;
  const found = await getJson(
    fetchFn,
    wiki +
      "/w/api.php?action=query&list=search&srlimit=1&format=json&origin=*&srsearch=" +
      encodeURIComponent(name),
  );
  const hits = (found?.query as { search?: { title?: unknown }[] } | undefined)?.search;
  const title = str(hits?.[0]?.title);
  if (!title) return null;
  const summary = await getJson(
    fetchFn,
    wiki + "/api/rest_v1/page/summary/" + encodeURIComponent(title.replace(/ /g, "_")),
  );
  const extract = str(summary?.extract);
  if (!summary || !extract) return null;
  const domain = (type in TEMPLATES ? type : classifyQueryDomain(name)) as QueryDomain;
  const t = TEMPLATES[domain];
  const description = str(summary.description);
  const thumbnail = str((summary.thumbnail as { source?: unknown } | undefined)?.source);
  const page = str(
    (summary.content_urls as { desktop?: { page?: unknown } } | undefined)?.desktop?.page,
  );
  const shownTitle = str(summary.title) || title;
  return profile({
    name: shownTitle,
    type: domain,
    verified: true,
    summary: extract,
    extract,
    identity: {
      fullName: shownTitle,
      notableFor: description || DOMAIN_INFO[domain].label,
      portraitUrl: thumbnail || null,
      roles: [description || t.role],
    },
    insideStory: {
      summary: extract.split(/(?<=\.)\s/)[0] ?? extract,
      genesis: t.genesis,
      breakthrough: "",
      historicalImportance: t.importance,
    },
    officialPortals: page ? [{ label: "Encyclopedia", url: page }] : [],
  });
}

export interface ProfileLookup {
  (name: string, type: string): Promise<EntityProfile | null>;
}

/** Names and types whose profiles are kept, the least recently asked dropped first. */
export const PROFILE_CACHE_LIMIT = 200;

/** Lookups cached per name and type for the page's life; concurrent calls share one request. */
export function createProfileLookup(hosts: () => SearchServices, fetchFn: Fetch): ProfileLookup {
  const cache = createBoundedCache<string, Promise<EntityProfile | null>>({
    limit: PROFILE_CACHE_LIMIT,
  });
  return (name: string, type: string) => {
    const key = name.trim().toLowerCase() + "\u0000" + type;
    let pending = cache.get(key);
    if (!pending) {
      const builtIn = matchBuiltIn(name);
      pending = builtIn
        ? Promise.resolve(builtIn)
        : fromEncyclopedia(name.trim(), type, hosts(), fetchFn).catch(() => null);
      cache.set(key, pending);
      // A failed lookup is not kept: the next request tries again.
      const mine = pending;
      void mine.then((p) => {
        if (!p && cache.get(key) === mine) cache.delete(key);
      });
    }
    return pending;
  };
}

/** The story text of a profile: summary, breakthrough and importance, blank lines between. */
export function profileStory(p: EntityProfile): string {
  return [p.insideStory.summary, p.insideStory.breakthrough, p.insideStory.historicalImportance]
    .filter((s) => s.trim())
    .join("\n\n");
}
