// Deception rating of one address, from its text alone: look-alike letters, punycode hosts,
// bare IP hosts, abuse-prone top-level labels, sub-domain stacking, counterfeit brand names
// and credential-like query parameters. No network, no storage, never throws.

export type ThreatLevel =
  "KEELSTONE_SAFE" | "STANDARD_SECURE" | "SUSPICIOUS_UNVERIFIED" | "CRITICAL_PHISHING";

export interface HomographDetail {
  char: string;
  /** "U+" and at least four upper-case hexadecimal digits. */
  codePoint: string;
  /** The letter's Unicode name. */
  script: string;
  latinEquivalent: string;
}

export interface PhishingAssessment {
  url: string;
  domain: string;
  threatLevel: ThreatLevel;
  riskScore: number;
  isHomographAttack: boolean;
  homographDetails: HomographDetail[];
  punycode: string;
  isBrandImpersonation: boolean;
  impersonatedBrand?: string;
  hasSuspiciousTld: boolean;
  isRawIp: boolean;
  hasCredentialQueryVectors: boolean;
  threatVectors: string[];
  verdictSummary: string;
  countermeasure: string;
}

// Cyrillic and Greek small letters that render like Latin ones in most typefaces.
const LOOKALIKES: ReadonlyMap<string, { name: string; latin: string }> = new Map([
  ["\u0430", { name: "Cyrillic Small Letter A", latin: "a" }],
  ["\u0441", { name: "Cyrillic Small Letter Es", latin: "c" }],
  ["\u0434", { name: "Cyrillic Small Letter De", latin: "d" }],
  ["\u0435", { name: "Cyrillic Small Letter Ie", latin: "e" }],
  ["\u0456", { name: "Cyrillic Small Letter Byelorussian-Ukrainian I", latin: "i" }],
  ["\u0458", { name: "Cyrillic Small Letter Je", latin: "j" }],
  ["\u043a", { name: "Cyrillic Small Letter Ka", latin: "k" }],
  ["\u043e", { name: "Cyrillic Small Letter O", latin: "o" }],
  ["\u0440", { name: "Cyrillic Small Letter Er", latin: "p" }],
  ["\u0443", { name: "Cyrillic Small Letter U", latin: "y" }],
  ["\u0445", { name: "Cyrillic Small Letter Ha", latin: "x" }],
  ["\u0455", { name: "Cyrillic Small Letter Dze", latin: "s" }],
  ["\u04bb", { name: "Cyrillic Small Letter Shha", latin: "h" }],
  ["\u04cf", { name: "Cyrillic Small Letter Palochka", latin: "l" }],
  ["\u03b1", { name: "Greek Small Letter Alpha", latin: "a" }],
  ["\u03b2", { name: "Greek Small Letter Beta", latin: "b" }],
  ["\u03b5", { name: "Greek Small Letter Epsilon", latin: "e" }],
  ["\u03b9", { name: "Greek Small Letter Iota", latin: "i" }],
  ["\u03ba", { name: "Greek Small Letter Kappa", latin: "k" }],
  ["\u03bf", { name: "Greek Small Letter Omicron", latin: "o" }],
  ["\u03c1", { name: "Greek Small Letter Rho", latin: "p" }],
  ["\u03c5", { name: "Greek Small Letter Upsilon", latin: "u" }],
  ["\u03c7", { name: "Greek Small Letter Chi", latin: "x" }],
  ["\u03bd", { name: "Greek Small Letter Nu", latin: "v" }],
]);

// Top-level labels with a high share of throw-away phishing registrations.
const ABUSE_TLDS: ReadonlySet<string> = new Set([
  "tk",
  "ml",
  "ga",
  "cf",
  "gq",
  "top",
  "xyz",
  "click",
  "buzz",
  "fit",
  "rest",
  "country",
  "stream",
  "work",
  "cam",
  "bid",
  "loan",
  "racing",
  "accountant",
  "date",
  "faith",
  "party",
  "men",
  "win",
  "download",
  "link",
]);

// Brands that phishing kits copy most, in the order they are tested. A pattern may spell a
// letter with its Cyrillic twin (а, о) or a digit (0, 1), as counterfeit hosts do. A brand's
// own domains (and their sub-domains) never count as impersonating it.
interface Brand {
  name: string;
  pattern: RegExp;
  own: readonly string[];
}

const BRANDS: readonly Brand[] = [
  { name: "PayPal", pattern: /paypa[l1i]|p[a\u0430]yp[a\u0430]l/, own: ["paypal.com"] },
  { name: "Google", pattern: /g[o\u043e0]{2}g[l1i]e|goog[l1i]e/, own: ["google.com"] },
  // iCloud is Apple's own service; its domain must not rate as a counterfeit of it.
  { name: "Apple", pattern: /[a\u0430]pp[l1i]e|icloud/, own: ["apple.com", "icloud.com"] },
  {
    name: "Microsoft",
    pattern: /micr[o\u043e0]s[o\u043e0]ft|office365|msft/,
    own: ["microsoft.com"],
  },
  { name: "Amazon", pattern: /[a\u0430]m[a\u0430]z[o\u043e0]n|arnazon/, own: ["amazon.com"] },
  { name: "Binance", pattern: /b[i1]n[a\u0430]nce/, own: ["binance.com"] },
  { name: "Coinbase", pattern: /c[o\u043e0][i1]nb[a\u0430]se/, own: ["coinbase.com"] },
  { name: "Ledger", pattern: /[l1i]edger|ledger-live/, own: ["ledger.com"] },
  { name: "Chase Bank", pattern: /ch[a\u0430]seb[a\u0430]nk|ch[a\u0430]se/, own: ["chase.com"] },
  {
    name: "Bank of America",
    pattern: /b[a\u0430]nk[o\u043e0]f[a\u0430]mer[i1]c[a\u0430]/,
    own: ["bankofamerica.com"],
  },
  { name: "Wells Fargo", pattern: /we[l1]{2}sf[a\u0430]rg[o\u043e0]/, own: ["wellsfargo.com"] },
  // Both of the company's names are its own: facebook.com matches the first pattern and
  // meta.com the second.
  {
    name: "Meta / Facebook",
    pattern: /f[a\u0430]ceb[o\u043e0]{2}k|met[a\u0430]/,
    own: ["facebook.com", "meta.com"],
  },
  { name: "NSA Keelstone", pattern: /nsa\.gov|defense\.gov/, own: ["nsa.gov"] },
];

const CREDENTIAL_PARAMS: readonly string[] = [
  "password=",
  "pass=",
  "passwd=",
  "seed=",
  "mnemonic=",
  "private_key=",
  "pin=",
  "ssn=",
  "token=",
];

// Reference authorities that always rate safe: the encyclopedia, the national library and
// the space agency, with their sub-domains, plus the restricted .edu and .gov registries.
const TRUSTED_AUTHORITIES: readonly string[] = ["wikipedia.org", "loc.gov", "nasa.gov"];

const COUNTERMEASURES: Record<ThreatLevel, string> = {
  KEELSTONE_SAFE: "Verified Constitutional Authority. Zero threat detected.",
  CRITICAL_PHISHING:
    "HARD BLOCK RECOMMENDED: Visual deception or credential sniffer detected. Isolate in quantum sandbox.",
  SUSPICIOUS_UNVERIFIED:
    "ELEVATED MONITORING: Unverified reputation. All cookies and DOM inputs strictly sandboxed.",
  STANDARD_SECURE: "Standard Military Guard Active.",
};

function isSameOrSubdomain(domain: string, base: string): boolean {
  return domain === base || domain.endsWith("." + base);
}

function parseUrl(url: string): URL | null {
  try {
    return new URL(url);
  } catch {
    return null;
  }
}

function codePointLabel(ch: string): string {
  return "U+" + (ch.codePointAt(0) ?? 0).toString(16).toUpperCase().padStart(4, "0");
}

export function assessPhishing(input: string): PhishingAssessment {
  const trimmed = String(input ?? "").trim();
  const url = /^https?:\/\//i.test(trimmed) ? trimmed : "https://" + trimmed;
  let rawHost = trimmed.replace(/^https?:\/\//i, "");
  rawHost = rawHost.split("/")[0] ?? "";
  rawHost = (rawHost.split("?")[0] ?? "").toLowerCase();
  const parsed = parseUrl(url);
  const domain = parsed ? parsed.hostname.toLowerCase() : rawHost;

  let score = 0;
  const vectors: string[] = [];

  const homographDetails: HomographDetail[] = [];
  for (const ch of rawHost) {
    const lookalike = LOOKALIKES.get(ch);
    if (lookalike) {
      homographDetails.push({
        char: ch,
        codePoint: codePointLabel(ch),
        script: lookalike.name,
        latinEquivalent: lookalike.latin,
      });
    }
  }
  const isHomographAttack = homographDetails.length > 0;

  if (domain.includes("xn--")) {
    vectors.push(
      "Punycode IDN Domain (" + domain + "): Encodes non-ASCII internationalized characters.",
    );
    score += 40;
  }
  if (isHomographAttack) {
    vectors.push(
      "IDN Homograph attack: " +
        homographDetails.length +
        " lookalike non-Latin character(s) detected.",
    );
    score += 65;
  }

  const isRawIp = /^\d{1,3}(\.\d{1,3}){3}$/.test(domain) || /^\[[0-9a-f:]+\]$/i.test(domain);
  if (isRawIp) {
    vectors.push("Bare IP Address Hostname: Circumvents standard DNS reputation systems.");
    score += 45;
  }

  const labels = domain.split(".");
  const lastLabel = labels[labels.length - 1] ?? "";
  const hasSuspiciousTld = labels.length >= 2 && ABUSE_TLDS.has(lastLabel);
  if (hasSuspiciousTld) {
    vectors.push(
      "High-Abuse Disposable TLD ('." +
        lastLabel +
        "'): Statistically associated with malicious spearphishing.",
    );
    score += 25;
  }
  if (labels.length >= 4) {
    vectors.push(
      "Excessive Subdomain Stacking (" +
        labels.length +
        " levels): Classic visual obfuscation tactic.",
    );
    score += 20;
  }

  let impersonatedBrand: string | undefined;
  for (const brand of BRANDS) {
    if (!brand.pattern.test(domain)) continue;
    if (brand.own.some((own) => isSameOrSubdomain(domain, own))) continue;
    impersonatedBrand = brand.name;
    vectors.push(
      "Counterfeit Brand Impersonation: Emulating " + brand.name + " without authoritative origin.",
    );
    score += 60;
    break;
  }
  const isBrandImpersonation = impersonatedBrand !== undefined;

  // Only the query counts: a fragment never leaves the machine.
  const query = parsed ? parsed.search.toLowerCase() : "";
  const hasCredentialQueryVectors = CREDENTIAL_PARAMS.some((p) => query.includes(p));
  if (hasCredentialQueryVectors) {
    vectors.push(
      "Credential Leak Vectors in URL query string: High risk of unencrypted token theft.",
    );
    score += 35;
  }

  let riskScore = Math.min(100, score);
  let threatLevel: ThreatLevel;
  if (
    TRUSTED_AUTHORITIES.some((a) => isSameOrSubdomain(domain, a)) ||
    domain.endsWith(".edu") ||
    domain.endsWith(".gov")
  ) {
    threatLevel = "KEELSTONE_SAFE";
    riskScore = 0;
  } else if (riskScore >= 60 || isHomographAttack || isBrandImpersonation) {
    threatLevel = "CRITICAL_PHISHING";
  } else if (riskScore >= 25) {
    threatLevel = "SUSPICIOUS_UNVERIFIED";
  } else {
    threatLevel = "STANDARD_SECURE";
  }

  let verdictSummary: string;
  if (threatLevel === "CRITICAL_PHISHING") {
    verdictSummary =
      "CRITICAL ALERT: '" +
      domain +
      "' exhibits confirmed deception vectors (" +
      vectors.join("; ") +
      ").";
  } else if (threatLevel === "SUSPICIOUS_UNVERIFIED") {
    verdictSummary =
      "CAUTION: '" +
      domain +
      "' triggered counterintelligence heuristics (" +
      vectors.join("; ") +
      ").";
  } else {
    verdictSummary = "Domain '" + domain + "' exhibits no deceptive homographs.";
  }

  const punycode =
    parsed && (isHomographAttack || [...domain].some((c) => (c.codePointAt(0) ?? 0) > 0x7f))
      ? parsed.hostname.toLowerCase()
      : domain;

  return {
    url,
    domain,
    threatLevel,
    riskScore,
    isHomographAttack,
    homographDetails,
    punycode,
    isBrandImpersonation,
    ...(impersonatedBrand !== undefined ? { impersonatedBrand } : {}),
    hasSuspiciousTld,
    isRawIp,
    hasCredentialQueryVectors,
    threatVectors: vectors,
    verdictSummary,
    countermeasure: COUNTERMEASURES[threatLevel],
  };
}
