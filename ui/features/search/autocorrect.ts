// Spelling correction of well-known names: a misspelt name searches the canonical one, and the
// results page offers to search the original text instead.

export interface KnownPerson {
  canonical: string;
  aliases: string[];
  category: string;
}

export interface Correction {
  hasCorrection: boolean;
  originalQuery: string;
  suggestedQuery: string;
  canonicalEntity: string | null;
  confidence: number;
}

/** Names people search for often, with the ways they are commonly misspelt. */
export const KNOWN_PEOPLE: readonly KnownPerson[] = [
  {
    canonical: "Elon Musk",
    aliases: ["elon muskk", "elon mask", "ellon musk", "ilon musk", "elon musc"],
    category: "Technology Entrepreneur",
  },
  {
    canonical: "Taylor Swift",
    aliases: ["taylor swfit", "tailor swift", "taylor swit", "taylr swift", "teylor swift"],
    category: "Musician",
  },
  {
    canonical: "Albert Einstein",
    aliases: ["albert einstien", "albert enstein", "albert einstine", "albert eistein"],
    category: "Physicist",
  },
  {
    canonical: "Barack Obama",
    aliases: ["barak obama", "barrack obama", "barack obamma", "barrak obama"],
    category: "Statesman",
  },
  {
    canonical: "Cristiano Ronaldo",
    aliases: ["christiano ronaldo", "cristiano ronaldoo", "cristano ronaldo", "ronaldo cristiano"],
    category: "Athlete",
  },
  {
    canonical: "Lionel Messi",
    aliases: ["lionel mesi", "leonel messi", "lionell messi", "lional messi"],
    category: "Athlete",
  },
  {
    canonical: "Jeff Bezos",
    aliases: ["jeff bezoz", "jeff besos", "jef bezos", "jeff bezo"],
    category: "Technology Entrepreneur",
  },
  {
    canonical: "Bill Gates",
    aliases: ["bill gate", "bil gates", "bill gaits", "bill gatez"],
    category: "Technology Entrepreneur",
  },
  {
    canonical: "Mark Zuckerberg",
    aliases: ["mark zuckerburg", "mark zukerberg", "mark zuckerberk", "mark zuckenberg"],
    category: "Technology Entrepreneur",
  },
  {
    canonical: "Oprah Winfrey",
    aliases: ["oprah winfery", "opra winfrey", "oprah winfree", "oprah winfry"],
    category: "Media Executive",
  },
  {
    canonical: "Leonardo DiCaprio",
    aliases: ["leonardo di caprio", "leonardo dicapro", "leonardo decaprio", "leonard dicaprio"],
    category: "Actor",
  },
  {
    canonical: "Marie Curie",
    aliases: ["mary curie", "marie currie", "marie cury", "mari curie"],
    category: "Scientist",
  },
  {
    canonical: "Satya Nadella",
    aliases: ["satya nadela", "satia nadella", "satya nadellah", "sathya nadella"],
    category: "Business Executive",
  },
  {
    canonical: "Warren Buffett",
    aliases: ["warren buffet", "waren buffett", "warren bufett", "warren buffit"],
    category: "Investor",
  },
  {
    canonical: "Beyonce Knowles",
    aliases: ["beyonce", "beyoncé", "beyonse", "beyounce", "bayonce"],
    category: "Musician",
  },
];

const PUNCTUATION = /['".,/#!$%^&*;:{}=\-_`~()]/g;

/** Lower case, punctuation to spaces, single spaces, trimmed. */
export function normalizeForCorrection(text: string): string {
  return text.toLowerCase().replace(PUNCTUATION, " ").replace(/\s+/g, " ").trim();
}

/** Edit distance with unit costs for insertion, deletion and substitution. */
export function levenshtein(a: string, b: string): number {
  return boundedLevenshtein(a, b, Infinity);
}

// The edit distance when it is at most `bound`, else some number above `bound`: a row of the
// table whose smallest cell exceeds the bound ends the work, since later rows never go lower.
function boundedLevenshtein(a: string, b: string, bound: number): number {
  if (a === b) return 0;
  if (a.length === 0) return b.length;
  if (b.length === 0) return a.length;
  if (Math.abs(a.length - b.length) > bound) return bound + 1;
  let prev = new Int32Array(b.length + 1);
  let cur = new Int32Array(b.length + 1);
  for (let j = 0; j <= b.length; j++) prev[j] = j;
  for (let i = 1; i <= a.length; i++) {
    cur[0] = i;
    let rowMin = i;
    const ca = a.charCodeAt(i - 1);
    for (let j = 1; j <= b.length; j++) {
      const cost = ca === b.charCodeAt(j - 1) ? 0 : 1;
      const v = Math.min(prev[j]! + 1, cur[j - 1]! + 1, prev[j - 1]! + cost);
      cur[j] = v;
      if (v < rowMin) rowMin = v;
    }
    if (rowMin > bound) return bound + 1;
    const t = prev;
    prev = cur;
    cur = t;
  }
  return prev[b.length]!;
}

// Each list's names in lower case, computed once per list.
const lowerNames = new WeakMap<readonly KnownPerson[], { person: KnownPerson; name: string }[]>();

function namesOf(people: readonly KnownPerson[]): { person: KnownPerson; name: string }[] {
  let names = lowerNames.get(people);
  if (!names) {
    names = people.flatMap((person) =>
      [person.canonical, ...person.aliases].map((n) => ({ person, name: n.toLowerCase() })),
    );
    lowerNames.set(people, names);
  }
  return names;
}

function unchanged(q: string, canonicalEntity: string | null = null): Correction {
  return {
    hasCorrection: false,
    originalQuery: q,
    suggestedQuery: q,
    canonicalEntity,
    confidence: 100,
  };
}

function corrected(q: string, person: KnownPerson, confidence: number): Correction {
  return {
    hasCorrection: true,
    originalQuery: q,
    suggestedQuery: person.canonical,
    canonicalEntity: person.canonical,
    confidence,
  };
}

/** The correction for a query; `people` replaces the built-in list when given. */
export function autocorrectQuery(
  q: string,
  people: readonly KnownPerson[] = KNOWN_PEOPLE,
): Correction {
  const text = String(q ?? "");
  if (text.trim().length < 3) return unchanged(text);
  const norm = normalizeForCorrection(text);

  const exact = people.find((p) => p.canonical.toLowerCase() === norm);
  if (exact) return unchanged(text, exact.canonical);
  const alias = people.find((p) => p.aliases.some((a) => a.toLowerCase() === norm));
  if (alias) return corrected(text, alias, 98);

  const threshold = Math.min(4, Math.floor(0.35 * norm.length));
  let best: KnownPerson | null = null;
  let bestDistance = Infinity;
  for (const { person, name } of namesOf(people)) {
    if (bestDistance === 1) break; // nothing can beat it: distance 0 was an exact match above
    // Only a distance within the threshold and below the best so far can win.
    const d = boundedLevenshtein(norm, name, Math.min(threshold, bestDistance - 1));
    if (d <= threshold && d < bestDistance) {
      best = person;
      bestDistance = d;
    }
  }
  if (!best) return unchanged(text);
  if (bestDistance === 0) return unchanged(text, best.canonical);
  return corrected(text, best, Math.max(70, 100 - 10 * bestDistance));
}
