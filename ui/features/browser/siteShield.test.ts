import { describe, expect, it } from "vitest";
import { readSiteList, siteShieldLabel, withSiteShield } from "./siteShield";

describe("site shield list", () => {
  it.each([
    // [list, site, on, result, why]
    [[], "example.com", false, ["example.com"], "turning off adds the site"],
    [["b.org"], "a.com", false, ["a.com", "b.org"], "kept sorted"],
    [["a.com"], "a.com", false, ["a.com"], "once per site"],
    [["a.com", "b.org"], "a.com", true, ["b.org"], "turning on removes it"],
    [["b.org"], "a.com", true, ["b.org"], "turning on an unlisted site changes nothing"],
    [[], "", false, [], "no site, nothing to add"],
  ])("%j %s on=%s -> %j (%s)", (list, site, on, result) => {
    expect(withSiteShield(list, site, on)).toEqual(result);
  });

  it("reads only what a stored list may hold", () => {
    expect(readSiteList(["b.org", "a.com", "a.com", 7, "", null, "x".repeat(2049)])).toEqual([
      "a.com",
      "b.org",
    ]);
    expect(readSiteList({ 0: "a.com" })).toEqual([]);
    expect(readSiteList(["c", "b", "a"], 2)).toEqual(["a", "b"]);
  });

  it("labels the switch with the site", () => {
    expect(siteShieldLabel("example.co.uk", true)).toBe("Shield on for example.co.uk");
    expect(siteShieldLabel("example.co.uk", false)).toBe("Shield off for example.co.uk");
  });
});
