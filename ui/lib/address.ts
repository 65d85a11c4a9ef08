// What the address field does with a typed text before anything is opened: decide between an
// address and a search, turn decentralised names into gateway addresses, and strip tracking
// parameters. Pure: no storage, no network.
import { PAGE_TRACKER_HOSTS } from "./trackerHosts";

/** Public gateways for content-addressed and ENS names. */
export const IPFS_GATEWAY = "ipfs.io";
export const ENS_GATEWAY_SUFFIX = ".limo";

// One host label: letters (of any script, so that a look-alike host typed bare still reaches
// the phishing rating) or digits, hyphens only inside, 1 to 63 characters.
const LABEL = "[\\p{L}0-9](?:[\\p{L}0-9-]{0,61}[\\p{L}0-9])?";
// Labels, a top-level label of two or more letters, an optional port and an optional path.
const HOST_LIKE = new RegExp(`^(?:${LABEL}\\.)+\\p{L}{2,}(?::[0-9]+)?(?:/[\\s\\S]*)?$`, "u");
// One label followed by ".eth", then an optional path.
const ENS_NAME = new RegExp(`^(${LABEL}\\.eth)(/[\\s\\S]*)?$`, "u");
const SCHEMES = ["http://", "https://", "ipfs://", "ipns://"];

/**
 * True when the text should be opened rather than searched: an explicit http(s)/ipfs/ipns
 * address, or a bare host name with a letter top-level label ("localhost", bare IP addresses
 * and single words are searched).
 */
export function isUrlLike(text: string): boolean {
  const t = text.trim();
  if (SCHEMES.some((s) => t.startsWith(s))) return true;
  return HOST_LIKE.test(t);
}

/** Turns an address-like text (already trimmed) into the https address that will be opened. */
export function normalizeAddress(text: string): string {
  for (const [scheme, prefix] of [
    ["ipfs://", "/ipfs/"],
    ["ipns://", "/ipns/"],
  ] as const) {
    if (text.startsWith(scheme)) {
      const rest = text.slice(scheme.length).replace(/^\/+/, "");
      return `https://${IPFS_GATEWAY}${prefix}${rest}`;
    }
  }
  const ens = ENS_NAME.exec(text);
  if (ens) return `https://${ens[1]}${ENS_GATEWAY_SUFFIX}${ens[2] ?? ""}`;
  if (text.startsWith("http://") || text.startsWith("https://")) return text;
  return "https://" + text;
}

/**
 * Query parameters that only identify a click, a campaign or a mail recipient. Removed in
 * this order, and reported in it.
 */
export const TRACKING_PARAMS: readonly string[] = [
  // Campaign tags.
  "utm_source",
  "utm_medium",
  "utm_campaign",
  "utm_term",
  "utm_content",
  "utm_id",
  // Click identifiers of ad and social networks.
  "fbclid",
  "gclid",
  "dclid",
  "gbraid",
  "wbraid",
  "msclkid",
  "twclid",
  "ttclid",
  "li_fat_id",
  // Mail campaign recipients.
  "mc_cid",
  "mc_eid",
  "_hsenc",
  "_hsmi",
  "hsCtaTracking",
  "igshid",
  "vero_id",
  "oly_enc_id",
  "oly_anon_id",
  "rb_clickid",
  "wickedid",
  "yclid",
];

export interface TrackingCleanResult {
  cleanUrl: string;
  removedParams: string[];
  isBlockedTrackerHost: boolean;
  matchedRule: string | null;
}

/** The tracker-list entry that `host` equals or is a sub-domain of, or null. */
export function matchTrackerHost(host: string): string | null {
  const h = host.toLowerCase();
  for (const entry of PAGE_TRACKER_HOSTS) {
    if (h === entry || h.endsWith("." + entry)) return entry;
  }
  return null;
}

/**
 * Strips the tracking parameters from an address and reports whether its host is a known
 * tracker. An address without an http(s) scheme is read as https; an address that still does
 * not parse comes back as given, with nothing removed.
 */
export function cleanTrackingUrl(url: string): TrackingCleanResult {
  const withScheme = /^https?:\/\//i.test(url) ? url : "https://" + url;
  let parsed: URL;
  try {
    parsed = new URL(withScheme);
  } catch {
    return { cleanUrl: url, removedParams: [], isBlockedTrackerHost: false, matchedRule: null };
  }
  const matchedRule = matchTrackerHost(parsed.hostname);
  const removedParams: string[] = [];
  for (const name of TRACKING_PARAMS) {
    if (parsed.searchParams.has(name)) {
      // Deleting through the parameter list re-serialises the query and drops an emptied "?".
      parsed.searchParams.delete(name);
      removedParams.push(name);
    }
  }
  return {
    cleanUrl: parsed.href,
    removedParams,
    isBlockedTrackerHost: matchedRule !== null,
    matchedRule,
  };
}
