import { describe, expect, it } from "vitest";
import { cleanTrackingUrl, isUrlLike, normalizeAddress, TRACKING_PARAMS } from "./address";
import { PAGE_TRACKER_HOSTS } from "./trackerHosts";

describe("isUrlLike", () => {
  // [input, expected, why]
  const rows: [string, boolean, string][] = [
    ["https://example.com", true, "explicit https"],
    ["http://localhost:8080/x", true, "an explicit scheme opens even a bare host"],
    ["ipfs://bafy/readme", true, "content address"],
    ["ipns://docs.ipfs.tech", true, "name address"],
    ["  example.com  ", true, "surrounding blanks are trimmed"],
    ["example.com", true, "bare host"],
    ["news.bbc.co.uk", true, "several labels"],
    ["my-site.example.org:8443/a/b?c=d#e", true, "port, path, query and fragment"],
    ["example.com/page?utm_source=x&id=3", true, "path with a query"],
    ["EXAMPLE.COM", true, "letter case does not matter in a host"],
    ["vitalik.eth", true, "ENS names are host-like"],
    [
      "p\u0430ypal.com",
      true,
      "a look-alike Cyrillic letter is still a letter: rated, not searched",
    ],
    ["пример.рф", true, "a host in another script"],
    ["example.xn--p1ai", false, "a punycode top-level label is not letters only"],
    ["localhost", false, "single word: searched"],
    ["localhost:3000", false, "localhost with a port is searched"],
    ["192.168.1.1", false, "a bare IP address has no letter top-level label"],
    ["photosynthesis", false, "a word"],
    ["what is example.com", false, "blanks inside: a sentence"],
    ["example.c", false, "one-letter top-level label"],
    ["example.c0m", false, "digit in the top-level label"],
    ["-bad.com", false, "label starting with a hyphen"],
    ["bad-.com", false, "label ending with a hyphen"],
    ["a".repeat(64) + ".com", false, "a label over 63 characters"],
    ["a".repeat(63) + ".com", true, "a label of exactly 63 characters"],
    ["exa_mple.com", false, "underscore is not a host letter"],
    ["example.com:port", false, "a port is digits"],
    ["example.com?q=1", false, "a path must begin with /"],
    ["HTTPS://example.com", false, "schemes are recognised as written, in lower case"],
    ["ftp://example.com", false, "other schemes are not opened"],
    ["", false, "empty"],
  ];
  it.each(rows)("%j → %s (%s)", (input, expected) => {
    expect(isUrlLike(input)).toBe(expected);
  });
});

describe("normalizeAddress", () => {
  const rows: [string, string, string][] = [
    ["ipfs://bafyhash/readme.md", "https://ipfs.io/ipfs/bafyhash/readme.md", "IPFS gateway"],
    ["ipfs:///bafyhash", "https://ipfs.io/ipfs/bafyhash", "leading slashes of the rest dropped"],
    ["ipns://docs.ipfs.tech", "https://ipfs.io/ipns/docs.ipfs.tech", "IPNS gateway"],
    ["vitalik.eth", "https://vitalik.eth.limo", "ENS name"],
    ["vitalik.eth/blog?x=1", "https://vitalik.eth.limo/blog?x=1", "ENS name with a path"],
    ["sub.vitalik.eth", "https://sub.vitalik.eth", "two labels before .eth: not the ENS form"],
    ["http://example.com/a", "http://example.com/a", "http passes unchanged"],
    ["https://example.com/a", "https://example.com/a", "https passes unchanged"],
    ["example.com/a", "https://example.com/a", "anything else gets https"],
  ];
  it.each(rows)("%j → %j (%s)", (input, expected) => {
    expect(normalizeAddress(input)).toBe(expected);
  });
});

describe("cleanTrackingUrl", () => {
  it.each([
    {
      why: "campaign tag removed, other parameters kept",
      input: "example.com/page?utm_source=x&id=3",
      cleanUrl: "https://example.com/page?id=3",
      removed: ["utm_source"],
    },
    {
      why: "an emptied query leaves no question mark; the fragment stays",
      input: "https://example.com/?fbclid=abc&gclid=def#top",
      cleanUrl: "https://example.com/#top",
      removed: ["fbclid", "gclid"],
    },
    {
      why: "removed names reported in the list's order, not the address's",
      input: "https://shop.example/?yclid=1&utm_medium=m&keep=1&utm_source=s",
      cleanUrl: "https://shop.example/?keep=1",
      removed: ["utm_source", "utm_medium", "yclid"],
    },
    {
      why: "names are case-sensitive: hsCtaTracking is, UTM_SOURCE is not",
      input: "https://example.com/?UTM_SOURCE=1&hsCtaTracking=2",
      cleanUrl: "https://example.com/?UTM_SOURCE=1",
      removed: ["hsCtaTracking"],
    },
    {
      why: "an empty value is still present",
      input: "https://example.com/a?utm_id=&b=1",
      cleanUrl: "https://example.com/a?b=1",
      removed: ["utm_id"],
    },
    {
      why: "nothing removed: the serialisation is the parser's (host lower-cased, path added)",
      input: "HTTP://Example.COM?a=b%20c",
      cleanUrl: "http://example.com/?a=b%20c",
      removed: [],
    },
  ])("$why", ({ input, cleanUrl, removed }) => {
    const r = cleanTrackingUrl(input);
    expect(r.cleanUrl).toBe(cleanUrl);
    expect(r.removedParams).toEqual(removed);
    expect(r.isBlockedTrackerHost).toBe(false);
    expect(r.matchedRule).toBeNull();
  });

  it.each([
    ["https://doubleclick.net/x", "doubleclick.net"],
    ["stats.g.doubleclick.net/pixel?gclid=1", "doubleclick.net"],
    ["https://www.google-analytics.com/collect", "google-analytics.com"],
    ["https://static.hotjar.com/c/hotjar.js", "hotjar.com"],
  ])("%s is a tracker host matching %s", (input, rule) => {
    const r = cleanTrackingUrl(input);
    expect(r.isBlockedTrackerHost).toBe(true);
    expect(r.matchedRule).toBe(rule);
  });

  it.each([
    ["https://notdoubleclick.net/", "a suffix without a dot boundary is not a sub-domain"],
    ["https://doubleclick.net.example.com/", "the entry inside another host"],
  ])("%s is not a tracker (%s)", (input) => {
    expect(cleanTrackingUrl(input).isBlockedTrackerHost).toBe(false);
  });

  it("gives an unparsable address back as given", () => {
    expect(cleanTrackingUrl("http://exa mple.com/?utm_source=1")).toEqual({
      cleanUrl: "http://exa mple.com/?utm_source=1",
      removedParams: [],
      isBlockedTrackerHost: false,
      matchedRule: null,
    });
  });

  it("keeps the key order of the record", () => {
    expect(Object.keys(cleanTrackingUrl("example.com"))).toEqual([
      "cleanUrl",
      "removedParams",
      "isBlockedTrackerHost",
      "matchedRule",
    ]);
  });

  it("has 27 distinct parameters and 102 distinct tracker hosts", () => {
    expect(new Set(TRACKING_PARAMS).size).toBe(27);
    expect(new Set(PAGE_TRACKER_HOSTS).size).toBe(102);
  });
});
