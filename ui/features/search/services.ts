// Hosts of the public services the page asks directly. Tests point them at loopback servers;
// the product uses the defaults.

export interface SearchServices {
  dictionary: string;
  duckHtml: string;
  duckApi: string;
  wikipedia: string;
  wiktionary: string;
  stackExchange: string;
  openAlex: string;
  arxiv: string;
  eutils: string;
  pmcArticles: string;
  github: string;
  hnAlgolia: string;
  hnItems: string;
  wikidata: string;
  favicon: string;
  geocoder: string;
  mapTiles: string;
}

export const DEFAULT_SERVICES: SearchServices = {
  dictionary: "https://api.dictionaryapi.dev",
  duckHtml: "https://html.duckduckgo.com",
  duckApi: "https://api.duckduckgo.com",
  wikipedia: "https://en.wikipedia.org",
  wiktionary: "https://en.wiktionary.org",
  stackExchange: "https://api.stackexchange.com",
  openAlex: "https://api.openalex.org",
  arxiv: "https://export.arxiv.org",
  eutils: "https://eutils.ncbi.nlm.nih.gov",
  pmcArticles: "https://pmc.ncbi.nlm.nih.gov",
  github: "https://api.github.com",
  hnAlgolia: "https://hn.algolia.com",
  hnItems: "https://news.ycombinator.com",
  wikidata: "https://www.wikidata.org",
  favicon: "https://icons.duckduckgo.com/ip3/",
  geocoder: "https://nominatim.openstreetmap.org",
  mapTiles: "https://tile.openstreetmap.org/{z}/{x}/{y}.png",
};

let current: SearchServices = DEFAULT_SERVICES;

export function searchServices(): SearchServices {
  return current;
}

/** Replaces some hosts (tests); `null` restores the defaults. */
export function setSearchServices(hosts: Partial<SearchServices> | null): void {
  current = hosts ? { ...DEFAULT_SERVICES, ...hosts } : DEFAULT_SERVICES;
}

/** Contact address sent to services that ask their callers to name themselves. */
export const CONTACT = "privacy@tovren.invalid";
export const DESKTOP_USER_AGENT =
  "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/124.0 Safari/537.36";
