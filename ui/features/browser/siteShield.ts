// The shield's per-site switch: which sites the user turned the shield off for. The native side
// groups addresses by registrable domain and names each tab's site; the page keeps the list,
// stores it and hands it over whole.

/** The list with `site` added (shield off) or removed (shield on): unique, sorted. */
export function withSiteShield(sites: readonly string[], site: string, on: boolean): string[] {
  const rest = sites.filter((s) => s !== site);
  if (!on && site) rest.push(site);
  return [...new Set(rest)].sort();
}

/** What the switch on the bar above a web-view tab says. */
export function siteShieldLabel(site: string, on: boolean): string {
  return (on ? "Shield on for " : "Shield off for ") + site;
}

/** A stored list as the page may trust it: strings only, at most `max` of them. */
export function readSiteList(v: unknown, max = 10000): string[] {
  if (!Array.isArray(v)) return [];
  const sites = v.filter(
    (s): s is string => typeof s === "string" && s.length > 0 && s.length <= 2048,
  );
  return [...new Set(sites)].sort().slice(0, max);
}
