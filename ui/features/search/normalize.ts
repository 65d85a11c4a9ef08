// The one shape every result list takes before a view reads it, whichever path produced it.
import type { SearchResult } from "../../bridge/types";

/** A result as the views read it: the native record plus the two flags only the page sets. */
export interface ShownResult extends SearchResult {
  isMisinformation: boolean;
  isExploitative: boolean;
}

// Reference archives whose pages count as primary, constitutional sources.
const ARCHIVE_DOMAINS = ["wikipedia.org", "loc.gov", "wikidata.org", "archive.org"];

function constitutionalScoreFor(url: string, given: unknown): number {
  if (typeof given === "number") return given;
  if (ARCHIVE_DOMAINS.some((d) => url.includes(d)) || url.includes("edu") || url.includes("gov")) {
    return 99;
  }
  return url.startsWith("https://") ? 96 : 88;
}

/** Sets the normalised fields of every record; other fields stay as given. */
export function normalizeResults(results: readonly unknown[]): ShownResult[] {
  if (!Array.isArray(results)) return [];
  return results.map((item) => {
    const r = (typeof item === "object" && item !== null ? item : {}) as Record<string, unknown>;
    const url = typeof r.url === "string" ? r.url : "";
    return {
      ...r,
      isSecure: url.startsWith("https://"),
      constitutionalScore: constitutionalScoreFor(url, r.constitutionalScore),
      isMisinformation: false,
      isExploitative: false,
      hasAds: false,
      verificationStatus: "verified",
    } as ShownResult;
  });
}
