// The built-in summariser: picks the five most representative sentences of a text by word
// frequency (a question's words weigh extra) and keeps them in reading order. Runs with no
// model and no network, so the panel always has an answer.

export interface ExtractiveSummary {
  answer: string;
  bullets: string[];
  citations: string[];
}

export const NO_TEXT_ANSWER =
  "No text loaded yet. Scan a URL, paste text, or upload a PDF/TXT/MD/CSV document.";

const MIN_SENTENCE = 35;
const MAX_SENTENCE = 420;
const QUESTION_BONUS = 25;
const LEAD_SENTENCES = 4;
const LEAD_WEIGHT = 1.25;
const PICKED = 5;
const ANSWER_SENTENCES = 3;
const CITATION_LENGTH = 160;

const STOP_WORDS = new Set([
  "the",
  "and",
  "for",
  "that",
  "this",
  "with",
  "from",
  "are",
  "was",
  "were",
  "have",
  "has",
  "had",
  "not",
  "but",
  "what",
  "all",
  "can",
  "will",
  "into",
  "more",
  "other",
  "which",
  "their",
  "about",
  "there",
  "been",
  "also",
  "than",
]);

// Letters kept in words: ASCII letters and digits, Latin-1 and Latin Extended-A/B, Arabic.
const NOT_WORD = /[^a-z0-9\u00c0-\u024f\u0600-\u06ff\s]/g;

/** The words of a text that carry meaning: lower-cased, longer than two, not stop words. */
export function summaryTokens(text: string): string[] {
  return text
    .toLowerCase()
    .replace(NOT_WORD, " ")
    .split(/\s+/)
    .filter((w) => w.length > 2 && !STOP_WORDS.has(w));
}

/** Sentences end after ".", "!" or "?" followed by white space. */
export function splitSentences(text: string): string[] {
  return text.split(/(?<=[.!?])\s+/).filter((s) => s.length > 0);
}

export interface ScoredSentence {
  sentence: string;
  index: number;
  score: number;
}

/** The kept sentences of a collapsed text with their scores, in document order. */
export function scoreSentences(clean: string, question?: string): ScoredSentence[] {
  const sentences = splitSentences(clean).filter(
    (s) => s.length >= MIN_SENTENCE && s.length <= MAX_SENTENCE,
  );
  const tokens = sentences.map(summaryTokens);
  const frequency = new Map<string, number>();
  for (const list of tokens) {
    for (const w of list) frequency.set(w, (frequency.get(w) ?? 0) + 1);
  }
  const asked = new Set(typeof question === "string" ? summaryTokens(question) : []);

  return sentences.map((sentence, index) => {
    const list = tokens[index] ?? [];
    let sum = 0;
    for (const w of list) {
      sum += frequency.get(w) ?? 0;
      if (asked.has(w)) sum += QUESTION_BONUS;
    }
    let score = sum / Math.max(4, Math.sqrt(list.length));
    if (index < LEAD_SENTENCES) score *= LEAD_WEIGHT;
    return { sentence, index, score };
  });
}

export function extractiveSummary(text: string, question?: string): ExtractiveSummary {
  const clean = String(text ?? "")
    .replace(/\s+/g, " ")
    .trim();
  if (!clean) return { answer: NO_TEXT_ANSWER, bullets: [], citations: [] };

  const scored = scoreSentences(clean, question);
  if (scored.length === 0) {
    return { answer: clean.slice(0, 500), bullets: [clean.slice(0, 220)], citations: [] };
  }

  // Array.prototype.sort is stable: equal scores keep document order.
  const picked = [...scored]
    .sort((a, b) => b.score - a.score)
    .slice(0, PICKED)
    .sort((a, b) => a.index - b.index)
    .map((s) => s.sentence);

  const lead = picked.slice(0, ANSWER_SENTENCES);
  return {
    answer: lead.join(" "),
    bullets: picked,
    citations: lead.map((s) => `"${s.slice(0, CITATION_LENGTH)}..."`),
  };
}
