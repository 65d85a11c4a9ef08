// The result modes in tab order, and small helpers the views share.

export const RESULT_MODES = [
  { id: "search-engine", label: "Search" },
  { id: "universal-find", label: "Web Find" },
  { id: "ai-summary", label: "AI Summary" },
  { id: "dictionary", label: "Dictionary" },
  { id: "analytics", label: "Pro Finance" },
  { id: "maps", label: "Vellum" },
  { id: "images", label: "Images" },
  { id: "videos", label: "Videos" },
  { id: "news", label: "News" },
  { id: "web-sources", label: "Web Sources" },
] as const;

export type ResultMode = (typeof RESULT_MODES)[number]["id"];

export function isResultMode(v: string): v is ResultMode {
  return RESULT_MODES.some((m) => m.id === v);
}

/** The filter chip's label of an engine: its name without the words Swarm, Search and Record. */
export function engineChipLabel(engine: string): string {
  return engine
    .replace(/\b(Swarm|Search|Record)\b/g, "")
    .replace(/\s+/g, " ")
    .trim();
}

const ENGINE_TINTS: [string[], string][] = [
  [["google"], "bg-blue-500/15 text-blue-600 dark:text-blue-300"],
  [["edge", "bing"], "bg-teal-500/15 text-teal-600 dark:text-teal-300"],
  [["duck"], "bg-orange-500/15 text-orange-600 dark:text-orange-300"],
  [["wiki"], "bg-slate-500/15 text-slate-600 dark:text-slate-300"],
  [["arxiv"], "bg-red-500/15 text-red-600 dark:text-red-300"],
  [["pubmed"], "bg-rose-500/15 text-rose-600 dark:text-rose-300"],
  [["git"], "bg-purple-500/15 text-purple-600 dark:text-purple-300"],
  [["hacker"], "bg-amber-500/15 text-amber-600 dark:text-amber-300"],
];

/** The badge tint of an engine: the first keyword its name contains, else neutral. */
export function engineTint(engine: string): string {
  const name = engine.toLowerCase();
  for (const [words, tint] of ENGINE_TINTS) {
    if (words.some((w) => name.includes(w))) return tint;
  }
  return "bg-neutral-500/15 text-neutral-600 dark:text-neutral-300";
}

/** Host name without a leading "www." and the path ("/" when empty), for a result's line. */
export function displayAddress(url: string): { host: string; path: string } {
  try {
    const u = new URL(url);
    return { host: u.hostname.replace(/^www\./, ""), path: u.pathname || "/" };
  } catch {
    return { host: url, path: "/" };
  }
}

/** Whether the dictionary card is shown for a query (unless forced). */
export function dictionaryApplies(query: string): boolean {
  const q = query.trim();
  if (!q || q.length > 60) return false;
  if (/^(https?:\/\/|www\.)/i.test(q) || /^[^\s]+\.[a-z]{2,}(\/\S*)?$/i.test(q)) return false;
  if (/^[\d\s+\-*/^×÷().%=]+$/.test(q)) return false;
  if (/^(define|definition of|meaning of|what does|what is)\s/i.test(q)) return true;
  return q.split(/\s+/).length <= 3;
}
