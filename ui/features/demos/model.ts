// The two demonstration dialogs' sample entries and filters. These are fixed examples held in
// memory, never a record of the user's real cookies or browsing.

export interface SampleCookie {
  id: string;
  domain: string;
  name: string;
  value: string;
  kind: "session" | "signature" | "tracker";
  blocked: boolean;
}

export interface SampleHistoryEntry {
  id: string;
  title: string;
  url: string;
  mode: "search" | "webview" | "ghost";
  timestamp: number;
  category: string;
  sentiment: "positive" | "neutral" | "negative";
}

export const SAMPLE_COOKIES: readonly SampleCookie[] = [
  {
    id: "c1",
    domain: "search.tovren.app",
    name: "__tovren_session",
    value: "ephemeral-9f2c…",
    kind: "session",
    blocked: false,
  },
  {
    id: "c2",
    domain: "cloud.tovren.app",
    name: "__tovren_vault_sid",
    value: "ephemeral-41ab…",
    kind: "session",
    blocked: false,
  },
  {
    id: "c3",
    domain: "relay.tovren.app",
    name: "keelstone_peer_sig",
    value: "ed25519:7c1e…",
    kind: "signature",
    blocked: false,
  },
  {
    id: "c4",
    domain: ".doubleclick.net",
    name: "IDE",
    value: "AHWqTUl…",
    kind: "tracker",
    blocked: true,
  },
  {
    id: "c5",
    domain: ".facebook.com",
    name: "_fbp",
    value: "fb.1.1712…",
    kind: "tracker",
    blocked: true,
  },
];

const HOUR = 3_600_000;
const BASE = Date.UTC(2026, 11, 13, 9, 0, 0);

export const SAMPLE_HISTORY: readonly SampleHistoryEntry[] = [
  {
    id: "h1",
    title: "Search: tidal energy storage",
    url: "search:tidal energy storage",
    mode: "search",
    timestamp: BASE,
    category: "Science",
    sentiment: "positive",
  },
  {
    id: "h2",
    title: "Tidal power - Wikipedia",
    url: "https://en.wikipedia.org/wiki/Tidal_power",
    mode: "ghost",
    timestamp: BASE + HOUR,
    category: "Reference",
    sentiment: "neutral",
  },
  {
    id: "h3",
    title: "Search: ibiza weather",
    url: "search:ibiza weather",
    mode: "search",
    timestamp: BASE + 2 * HOUR,
    category: "Travel",
    sentiment: "positive",
  },
  {
    id: "h4",
    title: "The Rust Programming Language",
    url: "https://doc.rust-lang.org/book/",
    mode: "webview",
    timestamp: BASE + 3 * HOUR,
    category: "Engineering",
    sentiment: "positive",
  },
  {
    id: "h5",
    title: "Market sell-off explained",
    url: "https://www.reuters.com/markets/",
    mode: "webview",
    timestamp: BASE + 4 * HOUR,
    category: "Finance",
    sentiment: "negative",
  },
];

export function filterCookies(list: readonly SampleCookie[], filter: string): SampleCookie[] {
  const f = filter.trim().toLowerCase();
  return list.filter(
    (c) => !f || c.domain.toLowerCase().includes(f) || c.name.toLowerCase().includes(f),
  );
}

export function filterHistory(
  list: readonly SampleHistoryEntry[],
  filter: string,
): SampleHistoryEntry[] {
  const f = filter.trim().toLowerCase();
  return list.filter(
    (h) =>
      !f ||
      h.title.toLowerCase().includes(f) ||
      h.url.toLowerCase().includes(f) ||
      h.category.toLowerCase().includes(f),
  );
}

/** What choosing a history entry does: run its search, or open its address. */
export function historyAction(
  entry: SampleHistoryEntry,
): { search: string } | { url: string; title: string } {
  if (entry.mode === "search") return { search: entry.title.replace(/^Search: /, "") };
  return { url: entry.url, title: entry.title };
}
