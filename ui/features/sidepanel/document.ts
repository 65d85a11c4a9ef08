// The document the panel works on, and the small rules around it: where a search tab's page
// lives, word counts and reading times, the tab list sent for comparison, the domain audit.
import { assessPhishing } from "../../lib/phishing";

export interface DocTable {
  caption: string;
  rows: string[][];
}

export interface LoadedDocument {
  title: string;
  cleanText: string;
  executiveSummary: string;
  wordCount: number;
  readingTime: string;
  headings: string[];
  tables: DocTable[];
  /** Which engine produced the summary. */
  engine: string;
}

export interface PanelTab {
  id: string;
  title: string;
  url: string;
  query: string;
  mode?: "search" | "webview";
}

export const UPLOAD_TEXT_CHARS = 45_000;
export const CLOUD_TEXT_CHARS = 35_000;
export const SUMMARY_PROMPT = "Provide a concise executive summary of this document.";

/** The encyclopedia article a search for `query` stands for. */
export function encyclopediaUrl(query: string): string {
  return "https://en.wikipedia.org/wiki/" + encodeURIComponent(query.trim().replace(/ /g, "_"));
}

/** The page a tab shows: its address, or for a search tab the article of its query. */
export function tabPageUrl(tab: PanelTab | undefined): string {
  if (!tab) return "";
  if (tab.mode !== "search" && tab.url) return tab.url;
  if (tab.query.trim()) return encyclopediaUrl(tab.query);
  return tab.url;
}

/** The addresses compared by "compare tabs": every visible tab that shows a page. */
export function compareUrls(tabs: readonly PanelTab[]): string[] {
  return tabs.map(tabPageUrl).filter((u) => u !== "");
}

export function countWords(text: string): number {
  const t = text.trim();
  return t ? t.split(/\s+/).length : 0;
}

export function readingTime(words: number): string {
  return Math.max(1, Math.ceil(words / 220)) + " min read";
}

export interface DomainAuditResult {
  url: string;
  consensusScore: number;
  verdict: string;
  peerVotes: number;
  vectors: string[];
}

/** The audit of an address: caution for a suspicious or critical rating. */
export function domainAudit(url: string): DomainAuditResult {
  const a = assessPhishing(url);
  const caution =
    a.threatLevel === "SUSPICIOUS_UNVERIFIED" || a.threatLevel === "CRITICAL_PHISHING";
  return {
    url,
    consensusScore: caution ? 48.5 : 99.2,
    verdict: caution ? "Caution — Check Domain" : "Unfiltered / Keelstone",
    peerVotes: 42,
    vectors: a.threatVectors,
  };
}

function isRecord(v: unknown): v is Record<string, unknown> {
  return typeof v === "object" && v !== null && !Array.isArray(v);
}

const str = (v: unknown, fallback = "") => (typeof v === "string" && v ? v : fallback);

/** Tables as the cloud reader or the page text reader describe them; junk is dropped. */
export function readTables(v: unknown): DocTable[] {
  if (!Array.isArray(v)) return [];
  const out: DocTable[] = [];
  for (const t of v) {
    const raw = Array.isArray(t) ? t : isRecord(t) ? t.rows : null;
    if (!Array.isArray(raw)) continue;
    const rows = raw
      .filter(Array.isArray)
      .map((r: unknown[]) => r.map((c) => (typeof c === "string" ? c : String(c ?? ""))));
    const headers =
      isRecord(t) && Array.isArray(t.headers) ? t.headers.map((h) => String(h)) : null;
    if (headers) rows.unshift(headers);
    if (rows.length) out.push({ caption: isRecord(t) ? str(t.caption, str(t.title)) : "", rows });
  }
  return out;
}

/** The reader's document from a successful "analyze" answer; null when it is not one. */
export function documentFromAnalysis(body: unknown, engine: string): LoadedDocument | null {
  if (!isRecord(body) || body.ok !== true) return null;
  const metrics = isRecord(body.metrics) ? body.metrics : body;
  const cleanText = str(body.cleanText);
  const words = Number(metrics.wordCount);
  return {
    title: str(body.title, "Active Page"),
    cleanText,
    executiveSummary: str(body.executiveSummary),
    wordCount: Number.isFinite(words) && words >= 0 ? words : countWords(cleanText),
    readingTime: str(metrics.readingTime, "1 min read"),
    headings: Array.isArray(metrics.headings)
      ? metrics.headings.filter((h): h is string => typeof h === "string")
      : [],
    tables: readTables(body.tables),
    engine,
  };
}
