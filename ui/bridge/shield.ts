// Network shield: counters and DNS-over-HTTPS.
import { cloudGet, isRecord } from "./cloud";
import { enc, nativeOrNull } from "./call";
import { errorText, invokeNative } from "./native";
import type { DohResolution, ShieldStatus } from "./types";

function sessionCount(key: string): number {
  try {
    const n = Number(window.sessionStorage.getItem(key) ?? 0);
    return Number.isFinite(n) && n >= 0 ? Math.floor(n) : 0;
  } catch {
    return 0;
  }
}

export async function getShieldStatus(): Promise<ShieldStatus> {
  const native = await nativeOrNull<ShieldStatus>("get_network_shield_status");
  if (isRecord(native)) return native;
  return {
    trackersBlocked: sessionCount("tovren_shield_blocked_v4"),
    paramsStripped: sessionCount("tovren_shield_stripped_v4"),
    dohQueries: 0,
    activeFilterRules: 148,
    engine: "Tovren Keelstone Privacy Shield & DoH v4.0",
  };
}

export async function resolveDoh(
  domain: string,
  provider: string = "cloudflare",
): Promise<DohResolution> {
  try {
    return await invokeNative<DohResolution>("resolve_doh_native", { domain, provider });
  } catch {
    // ask the cloud
  }
  let message = "";
  try {
    const answer = await cloudGet(
      "/api/security/doh?domain=" + enc(domain) + "&provider=" + enc(provider),
    );
    if (answer.ok && isRecord(answer.body)) return answer.body as unknown as DohResolution;
    if (isRecord(answer.body) && typeof answer.body.error === "string") message = answer.body.error;
  } catch (e) {
    message = errorText(e);
  }
  return {
    ok: false,
    domain,
    provider,
    latencyMs: 0,
    dnssecAuthenticated: false,
    blockedMalwareOrAd: false,
    answers: [],
    error: message || "DoH request failed",
  };
}

/**
 * Hands the native side the whole list of sites with the shield off (at start and after every
 * change). Answers the list as it keeps it, one registrable domain per site, sorted; null outside
 * the desktop shell or when the call fails.
 */
export async function setShieldExceptions(sites: string[]): Promise<string[] | null> {
  const kept = await nativeOrNull<unknown>("set_shield_exceptions", { sites });
  if (!Array.isArray(kept)) return null;
  return kept.filter((s): s is string => typeof s === "string");
}
