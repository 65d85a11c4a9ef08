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
  if (a === b) return 0;
  if (a.length === 0) return b.length;
  if (b.length === 0) return a.length;
  let prev = Array.from({ length: b.length + 1 }, (_, j) => j);
  let cur = new Array<number>(b.length + 1);
  for (let i = 1; i <= a.length; i++) {
    cur[0] = i;
    for (let j = 1; j <= b.length; j++) {
      const cost = a.charCodeAt(i - 1) === b.charCodeAt(j - 1) ? 0 : 1;
      cur[j] = Math.min(prev[j]! + 1, cur[j - 1]! + 1, prev[j - 1]! + cost);
    }
    [prev, cur] = [cur, prev];
  }
  return prev[b.length]!;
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
  for (const person of people) {
    for (const name of [person.canonical, ...person.aliases]) {
      const d = levenshtein(norm, name.toLowerCase());
      if (d <= threshold && d < bestDistance) {
        best = person;
        bestDistance = d;
      }
    }
  }
  if (!best) return unchanged(text);
  if (bestDistance === 0) return unchanged(text, best.canonical);
  return corrected(text, best, Math.max(70, 100 - 10 * bestDistance));
}
