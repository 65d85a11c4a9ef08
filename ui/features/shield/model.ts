// What the shield dialog shows, computed from the bridge's records.
import type { DohResolution, ShieldStatus } from "../../bridge/types";

export interface DohProvider {
  id: "cloudflare" | "quad9" | "mullvad";
  name: string;
  jurisdiction: string;
  zeroLogging: boolean;
  malwareBlocking: boolean;
}

export const DOH_PROVIDERS: readonly DohProvider[] = [
  {
    id: "cloudflare",
    name: "Cloudflare 1.1.1.1 (Encrypted DoH)",
    jurisdiction: "Global Anycast • RFC 8484",
    zeroLogging: true,
    malwareBlocking: false,
  },
  {
    id: "quad9",
    name: "Quad9 9.9.9.9 (Swiss Threat-Blocking DoH)",
    jurisdiction: "Zurich, Switzerland (CH GDPR)",
    zeroLogging: true,
    malwareBlocking: true,
  },
  {
    id: "mullvad",
    name: "Mullvad Adblock DoH (Keelstone Zero-Log)",
    jurisdiction: "Gothenburg, Sweden (EU)",
    zeroLogging: true,
    malwareBlocking: true,
  },
];

export const DEFAULT_PROVIDER = "quad9";
export const DEFAULT_LOOKUP_DOMAIN = "tovren.com";
export const SAMPLE_TRACKED_URL =
  "https://news.example.com/article/quantum-networks?id=4821&utm_source=newsletter&fbclid=IwAR2xK9&gclid=Cj0KCQiA";

export function shieldCards(status: Partial<ShieldStatus> | null) {
  return {
    rules: `${status?.activeFilterRules ?? 148} Networks`,
    blocked: String(status?.trackersBlocked ?? 0),
    engine: status?.engine || "Wire-Speed Shield Ready",
  };
}

/** The lines a lookup shows. */
export function dohLines(r: DohResolution): {
  heading: string;
  dnssec: string;
  sinkholed: boolean;
  answers: string[];
} {
  return {
    heading: `${r.provider} (${r.latencyMs} ms)`,
    dnssec: "DNSSEC AD: " + (r.dnssecAuthenticated ? "VERIFIED" : "UNSIGNED"),
    sinkholed: r.blockedMalwareOrAd,
    answers: (r.answers ?? []).map(
      (a) => `${a.name} → ${a.data} (type ${a.recordType}, TTL ${a.ttl}s)`,
    ),
  };
}

export function sanitizerLines(r: {
  cleanUrl: string;
  removedParams: string[];
  isBlockedTrackerHost: boolean;
  matchedRule: string | null;
}): { clean: string; stripped: string } {
  let stripped = r.removedParams.length > 0 ? r.removedParams.join(", ") : "None present";
  if (r.isBlockedTrackerHost) stripped += ` • BLOCKED HOST (${r.matchedRule ?? ""})`;
  return { clean: "Clean URL: " + r.cleanUrl, stripped };
}

export const DURESS_ACTIVATED =
  "✅ Covert Duress Protocol Activated. Keys scrubbed. Transitioning to NASA Decoy...";
export const DURESS_INVALID = "❌ Invalid duress PIN. Nothing was triggered.";

/** A duress code the page accepts: 4 to 8 digits (it must fit the PIN field). */
export function validDuressCode(code: string): boolean {
  return /^\d{4,8}$/.test(code.trim());
}

export interface DecoyPersona {
  id: string;
  age: number;
  region: string;
  interests: string[];
}

const REGIONS = ["Reykjavík, IS", "Lisbon, PT", "Montréal, CA", "Tallinn, EE", "Hobart, AU"];
const INTERESTS = [
  "Birdwatching",
  "Sourdough baking",
  "Vintage synthesizers",
  "Trail running",
  "Orchid care",
  "Chess openings",
  "Watercolour",
  "Amateur astronomy",
];

/** A made-up identity to show trackers; `random` returns numbers in [0, 1). */
export function decoyPersona(random: () => number = Math.random): DecoyPersona {
  const hex = Array.from({ length: 8 }, () => Math.floor(random() * 16).toString(16))
    .join("")
    .toUpperCase();
  const pick = <T>(list: readonly T[]) => list[Math.floor(random() * list.length)]!;
  const first = Math.floor(random() * INTERESTS.length);
  const interests = [0, 3, 5].map((step) => INTERESTS[(first + step) % INTERESTS.length]!);
  return {
    id: "DECOY-" + hex,
    age: 35 + Math.floor(random() * 45),
    region: pick(REGIONS),
    interests,
  };
}
