import { describe, expect, it } from "vitest";
import { assessPhishing, type ThreatLevel } from "./phishing";

interface Row {
  why: string;
  input: string;
  level: ThreatLevel;
  score: number;
  brand?: string;
  vectors?: string[];
}

// One row per reason; `vectors`, when given, is the exact list of findings in order.
const rows: Row[] = [
  {
    why: "a single Cyrillic а is critical even with a small score",
    input: "exаmple.com",
    level: "CRITICAL_PHISHING",
    score: 100,
    vectors: [
      "Punycode IDN Domain (xn--exmple-4nf.com): Encodes non-ASCII internationalized characters.",
      "IDN Homograph attack: 1 lookalike non-Latin character(s) detected.",
    ],
  },
  {
    why: ".gov is trusted whatever it stacks, but the finding stays on record",
    input: "https://a.b.c.example.gov/page",
    level: "KEELSTONE_SAFE",
    score: 0,
    vectors: ["Excessive Subdomain Stacking (5 levels): Classic visual obfuscation tactic."],
  },
  {
    why: "a bare IPv4 host: 45 as an address plus 20 for four labels",
    input: "http://192.168.10.1/login",
    level: "CRITICAL_PHISHING",
    score: 65,
  },
  {
    why: "a bracketed IPv6 host is a bare address too",
    input: "http://[2001:db8::1]/",
    level: "SUSPICIOUS_UNVERIFIED",
    score: 45,
  },
  {
    why: "an abuse-prone label alone is suspicious",
    input: "login.example.xyz",
    level: "SUSPICIOUS_UNVERIFIED",
    score: 25,
    vectors: [
      "High-Abuse Disposable TLD ('.xyz'): Statistically associated with malicious spearphishing.",
    ],
  },
  {
    why: "abuse-prone label plus four-level stacking",
    input: "secure.login.example.xyz",
    level: "SUSPICIOUS_UNVERIFIED",
    score: 45,
  },
  {
    why: "the word meta anywhere outside the company's domains",
    input: "metaverse-rewards.com",
    level: "CRITICAL_PHISHING",
    score: 60,
    brand: "Meta / Facebook",
  },
  {
    why: "a credential parameter in the query is sent over the wire",
    input: "https://shop.example.com/cb?session=1&token=abc",
    level: "SUSPICIOUS_UNVERIFIED",
    score: 35,
  },
  {
    why: "the same parameter in the fragment never leaves the machine",
    input: "https://shop.example.com/cb#token=abc",
    level: "STANDARD_SECURE",
    score: 0,
  },
  {
    why: "a sub-domain of the brand's own domain is the brand",
    input: "https://accounts.google.com/signin",
    level: "STANDARD_SECURE",
    score: 0,
  },
  {
    why: "the brand's name in front of someone else's domain is not",
    input: "https://google.com.account-check.net/",
    level: "CRITICAL_PHISHING",
    score: 80,
    brand: "Google",
  },
  {
    why: "digit spellings of a brand count",
    input: "paypa1-support.com",
    level: "CRITICAL_PHISHING",
    score: 60,
    brand: "PayPal",
  },
  {
    why: "only the first impersonated brand is reported",
    input: "paypal-amazon-refunds.com",
    level: "CRITICAL_PHISHING",
    score: 60,
    brand: "PayPal",
  },
  {
    why: "both of Meta's own domains are its own",
    input: "www.facebook.com",
    level: "STANDARD_SECURE",
    score: 0,
  },
  {
    why: "punycode, homograph and brand weights (165) cap at 100",
    input: "paypal-ѕecure.com",
    level: "CRITICAL_PHISHING",
    score: 100,
    brand: "PayPal",
  },
  {
    why: "the authority must be the host, not a label inside a stranger's host",
    input: "https://wikipedia.org.login-verify.com/",
    level: "STANDARD_SECURE",
    score: 20,
  },
  {
    why: "a sub-domain of a trusted authority is trusted",
    input: "https://en.wikipedia.org/wiki/Tovren",
    level: "KEELSTONE_SAFE",
    score: 0,
  },
];

describe("assessPhishing", () => {
  it.each(rows)("$why ($input)", (row) => {
    const a = assessPhishing(row.input);
    expect(a.threatLevel).toBe(row.level);
    expect(a.riskScore).toBe(row.score);
    expect(a.impersonatedBrand).toBe(row.brand);
    expect(a.isBrandImpersonation).toBe(row.brand !== undefined);
    if (row.vectors) expect(a.threatVectors).toEqual(row.vectors);
  });

  it("reports each look-alike letter with its name, code point and punycode host", () => {
    const a = assessPhishing("  HTTPS://Exаmple.com/path?x=1 ");
    expect(a.url).toBe("HTTPS://Exаmple.com/path?x=1");
    expect(a.domain).toBe("xn--exmple-4nf.com");
    expect(a.punycode).toBe("xn--exmple-4nf.com");
    expect(a.isHomographAttack).toBe(true);
    expect(a.homographDetails).toEqual([
      { char: "а", codePoint: "U+0430", script: "Cyrillic Small Letter A", latinEquivalent: "a" },
    ]);
    expect(a.countermeasure).toBe(
      "HARD BLOCK RECOMMENDED: Visual deception or credential sniffer detected. Isolate in quantum sandbox.",
    );
    expect(a.verdictSummary).toBe(
      "CRITICAL ALERT: 'xn--exmple-4nf.com' exhibits confirmed deception vectors (" +
        "Punycode IDN Domain (xn--exmple-4nf.com): Encodes non-ASCII internationalized characters.; " +
        "IDN Homograph attack: 1 lookalike non-Latin character(s) detected.).",
    );
  });

  it("writes the record with a fixed key order and no brand key when none matched", () => {
    const a = assessPhishing("example.com");
    expect(Object.keys(a)).toEqual([
      "url",
      "domain",
      "threatLevel",
      "riskScore",
      "isHomographAttack",
      "homographDetails",
      "punycode",
      "isBrandImpersonation",
      "hasSuspiciousTld",
      "isRawIp",
      "hasCredentialQueryVectors",
      "threatVectors",
      "verdictSummary",
      "countermeasure",
    ]);
    expect(a.url).toBe("https://example.com");
    expect(a.verdictSummary).toBe("Domain 'example.com' exhibits no deceptive homographs.");
    expect(a.countermeasure).toBe("Standard Military Guard Active.");
    expect(Object.keys(assessPhishing("metabank.com"))).toContain("impersonatedBrand");
  });

  it("rates an address the parser rejects on its raw host and skips the query test", () => {
    const a = assessPhishing("http://bad host.xyz/?password=1");
    expect(a.domain).toBe("bad host.xyz");
    expect(a.hasSuspiciousTld).toBe(true);
    expect(a.hasCredentialQueryVectors).toBe(false);
    expect(a.threatLevel).toBe("SUSPICIOUS_UNVERIFIED");
    expect(a.verdictSummary).toBe(
      "CAUTION: 'bad host.xyz' triggered counterintelligence heuristics (" +
        "High-Abuse Disposable TLD ('.xyz'): Statistically associated with malicious spearphishing.).",
    );
  });

  it("never throws, whatever it is given", () => {
    for (const input of ["", "   ", "://", "https://", "[", "%%%", "\u0000"]) {
      expect(() => assessPhishing(input)).not.toThrow();
    }
  });
});
