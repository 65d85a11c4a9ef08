// Which saved login belongs to the page in the active tab.
import type { Credential } from "./credential";

/** The page's host name, lower-cased, without a leading "www."; null when the URL has none. */
export function autofillHost(pageUrl: string): string | null {
  let host: string;
  try {
    host = new URL(pageUrl).hostname.toLowerCase();
  } catch {
    return null;
  }
  host = host.replace(/^www\./, "");
  return host === "" ? null : host;
}

/**
 * The first login whose domain is the page's host, a parent domain of it or a subdomain of it
 * (always at a dot boundary), or null.
 */
export function findAutofillCredential<C extends Pick<Credential, "domain">>(
  credentials: readonly C[],
  pageUrl: string,
): C | null {
  const host = autofillHost(pageUrl);
  if (host === null || !Array.isArray(credentials)) return null;
  for (const c of credentials) {
    const domain = typeof c?.domain === "string" ? c.domain.toLowerCase() : "";
    if (domain === "") continue;
    if (domain === host || host.endsWith("." + domain) || domain.endsWith("." + host)) return c;
  }
  return null;
}
