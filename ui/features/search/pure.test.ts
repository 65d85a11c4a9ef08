import { describe, expect, it } from "vitest";
import {
  autocorrectQuery,
  KNOWN_PEOPLE,
  levenshtein,
  normalizeForCorrection,
  type KnownPerson,
} from "./autocorrect";
import { classifyQueryDomain } from "./queryDomain";
import { instantAnswer } from "./instantAnswer";
import { normalizeResults } from "./normalize";

describe("autocorrectQuery", () => {
  // [why, query, suggested or null for no correction, confidence]
  const rows: [string, string, string | null, number][] = [
    ["two letters are never corrected", "el", null, 100],
    ["an exact canonical name, punctuation and case ignored", "ELON-MUSK!", null, 100],
    ["an exact alias is worth 98", "barack obamma", "Barack Obama", 98],
    [
      "an alias with punctuation around it still matches exactly",
      "(taylor swfit)",
      "Taylor Swift",
      98,
    ],
    ["one edit from a name: 90", "elon mussk", "Elon Musk", 90],
    ["two edits: 80", "albert einsteinnn", "Albert Einstein", 80],
    ["the distance can come from an alias", "warren buffettt", "Warren Buffett", 90],
    ["a short word has a threshold of one edit", "gates", null, 100],
    ["an unrelated query stays as typed", "how does photosynthesis work", null, 100],
  ];
  it.each(rows)("%s", (_why, q, suggested, confidence) => {
    const c = autocorrectQuery(q);
    expect(c.hasCorrection).toBe(suggested !== null);
    expect(c.suggestedQuery).toBe(suggested ?? q);
    expect(c.originalQuery).toBe(q);
    expect(c.confidence).toBe(confidence);
    if (suggested) expect(c.canonicalEntity).toBe(suggested);
  });

  it("keeps the record's keys in order", () => {
    expect(Object.keys(autocorrectQuery("elon mussk"))).toEqual([
      "hasCorrection",
      "originalQuery",
      "suggestedQuery",
      "canonicalEntity",
      "confidence",
    ]);
  });

  it("takes a given list instead of the built-in one, and the first of equal distances", () => {
    const people: KnownPerson[] = [
      { canonical: "Ada Lovelace", aliases: ["ada lovelase"], category: "x" },
      { canonical: "Ada Lovelacf", aliases: [], category: "y" },
    ];
    expect(autocorrectQuery("ada lovelacx", people).suggestedQuery).toBe("Ada Lovelace");
    expect(autocorrectQuery("elon mussk", people).hasCorrection).toBe(false);
  });

  it("floors the confidence at 70 and caps the threshold at four edits", () => {
    const people: KnownPerson[] = [
      { canonical: "abcdefghijklmnopqrst", aliases: [], category: "" },
    ];
    expect(autocorrectQuery("abcdefghijklmnopqXXX", people).confidence).toBe(70);
    expect(autocorrectQuery("abcdefghijklmnoXXXXX", people).hasCorrection).toBe(false);
  });

  it("finds the same name as a plain scan of every name, for misspellings near each of them", () => {
    // The plain rule: the smallest full distance within the threshold, the first among equals.
    const distance = (a: string, b: string): number => {
      const d = Array.from({ length: a.length + 1 }, (_, i) =>
        Array.from({ length: b.length + 1 }, (_, j) => (i === 0 ? j : j === 0 ? i : 0)),
      );
      for (let i = 1; i <= a.length; i++)
        for (let j = 1; j <= b.length; j++)
          d[i]![j] = Math.min(
            d[i - 1]![j]! + 1,
            d[i]![j - 1]! + 1,
            d[i - 1]![j - 1]! + (a[i - 1] === b[j - 1] ? 0 : 1),
          );
      return d[a.length]![b.length]!;
    };
    const plain = (q: string) => {
      const norm = normalizeForCorrection(q);
      const threshold = Math.min(4, Math.floor(0.35 * norm.length));
      let best: string | null = null;
      let bestDistance = Infinity;
      for (const p of KNOWN_PEOPLE)
        for (const n of [p.canonical, ...p.aliases]) {
          const d = distance(norm, n.toLowerCase());
          if (d <= threshold && d < bestDistance) [best, bestDistance] = [p.canonical, d];
        }
      return bestDistance === 0 ? null : best;
    };
    // Edits that drop, double, swap or replace letters at a few places, and some far-off texts.
    const variants = KNOWN_PEOPLE.flatMap((p) =>
      [p.canonical, ...p.aliases].flatMap((n) => [
        n.slice(1),
        n.slice(0, -2),
        n + "s",
        n.slice(0, 3) + n.slice(3).split("").reverse().join(""),
        n.replace(/[aeiou]/g, "y"),
        n.replace(/[aeiou]/, "x") + "xx",
        n.toUpperCase().split(" ").reverse().join(" "),
      ]),
    );
    variants.push("measure query 12", "abc", "how does photosynthesis work", "xyz xyz xyz");
    for (const v of variants) {
      if (normalizeForCorrection(v).length < 3) continue;
      const c = autocorrectQuery(v);
      const exact = KNOWN_PEOPLE.some(
        (p) =>
          p.canonical.toLowerCase() === normalizeForCorrection(v) ||
          p.aliases.some((a) => a.toLowerCase() === normalizeForCorrection(v)),
      );
      if (exact) continue;
      expect([v, c.hasCorrection ? c.suggestedQuery : null]).toEqual([v, plain(v)]);
    }
  });

  it("measures edits with unit costs", () => {
    expect([
      levenshtein("kitten", "sitting"),
      levenshtein("", "abc"),
      levenshtein("ab", "ba"),
    ]).toEqual([3, 3, 2]);
  });
});

describe("classifyQueryDomain", () => {
  const rows: [string, string, string | undefined, string][] = [
    ["a definition phrasing wins over everything", "define vaccine", undefined, "word"],
    ["a financial concept is a word", "explain arbitrage", undefined, "word"],
    ["medical terms", "covid vaccine side effects", undefined, "medicine"],
    ["science before company", "how does photosynthesis work", undefined, "science"],
    ["a ticker with stock", "NVDA stock", undefined, "company"],
    ["fashion houses", "chanel haute couture", undefined, "fashion_brand"],
    ["music words", "taylor swift songs", undefined, "music_artist"],
    ["institutions", "harvard university admissions", undefined, "institution"],
    ["biography words", "who is the founder of wikipedia", undefined, "person"],
    ["a famous name", "Elon Musk", undefined, "person"],
    ["a single word", "serendipity", undefined, "word"],
    [
      "words are matched whole: 'ai' is not in 'paint'",
      "paint the fence red",
      undefined,
      "general",
    ],
    [
      "the description decides when the query says nothing",
      "Ada Lovelace",
      "English mathematician",
      "person",
    ],
    ["a description of a company", "Zorblax Group", "German conglomerate", "company"],
    ["nothing fits", "best pizza near the old harbour", undefined, "general"],
  ];
  it.each(rows)("%s", (_why, q, description, domain) => {
    expect(classifyQueryDomain(q, description)).toBe(domain);
  });
});

describe("instantAnswer", () => {
  const rows: [string, string, { expression: string; result: string } | null][] = [
    ["a percentage", "15% of 2450", { expression: "15% of 2,450", result: "367.5" }],
    [
      "a percentage with spaces and capitals",
      "  12.5 % OF 80000 ",
      { expression: "12.5% of 80,000", result: "10,000" },
    ],
    [
      "kilometres to miles",
      "100 km to miles",
      { expression: "100 km to miles", result: "62.137 miles" },
    ],
    [
      "miles in kilometres",
      "26.2 mi in km",
      { expression: "26.2 miles to km", result: "42.165 km" },
    ],
    ["kilograms to pounds", "70 kg to lbs", { expression: "70 kg to lbs", result: "154.323 lbs" }],
    ["pounds to kilograms", "150 lb to kg", { expression: "150 lbs to kg", result: "68.039 kg" }],
    ["celsius to fahrenheit", "100 c to f", { expression: "100 °C to °F", result: "212.00°F" }],
    [
      "fahrenheit to celsius",
      "-40 fahrenheit to celsius",
      { expression: "-40 °F to °C", result: "-40.00°C" },
    ],
    ["metres are recognised but not converted", "10 m to ft", null],
    ["multiplication shows ×", "12 * 12", { expression: "12 × 12", result: "144" }],
    ["× is accepted", "3×4", { expression: "3 × 4", result: "12" }],
    [
      "division shows ÷ and keeps six fraction digits",
      "10 / 3",
      { expression: "10 ÷ 3", result: "3.333333" },
    ],
    ["÷ is accepted", "9 ÷ 3", { expression: "9 ÷ 3", result: "3" }],
    ["division by zero gives no card", "10 / 0", null],
    ["a power in English number format", "2 ^ 20", { expression: "2 ^ 20", result: "1,048,576" }],
    ["an infinite result gives no card", "10 ^ 400", null],
    ["floating noise is cut", "0.1 + 0.2", { expression: "0.1 + 0.2", result: "0.3" }],
    ["the whole query must be one form", "what is 2 + 2", null],
    ["words are not numbers", "ten / two", null],
  ];
  it.each(rows)("%s", (_why, q, card) => {
    expect(instantAnswer(q)).toEqual(card);
  });
});

describe("normalizeResults", () => {
  it("sets the page's fields and keeps a given score, zero included", () => {
    const out = normalizeResults([
      { id: "a", url: "https://en.wikipedia.org/wiki/X", engine: "W" },
      { id: "b", url: "http://www.example.edu/x" },
      { id: "c", url: "https://example.com/", constitutionalScore: 0 },
      { id: "d", url: "https://example.com/" },
      { id: "e", url: "http://example.com/", hasAds: true },
      { id: "f", url: "https://web.archive.org/web/2020/x" },
    ]);
    expect(out.map((r) => [r.id, r.isSecure, r.constitutionalScore])).toEqual([
      ["a", true, 99],
      ["b", false, 99],
      ["c", true, 0],
      ["d", true, 96],
      ["e", false, 88],
      ["f", true, 99],
    ]);
    for (const r of out) {
      expect(r).toMatchObject({
        isMisinformation: false,
        isExploitative: false,
        hasAds: false,
        verificationStatus: "verified",
      });
    }
    expect(out[0]?.engine).toBe("W");
  });
});
