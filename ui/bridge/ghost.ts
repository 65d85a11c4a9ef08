// The two roads to a page for the ghost view: the cloud isolation gateway, which answers with a
// finished document, and the native cookie-less fetch of the raw page (desktop shell only).
import { cloudRequest, isRecord } from "./cloud";
import { invokeNative } from "./native";
import type { GhostFetchResult } from "./types";

/** A gateway that has not answered by then is treated as unreachable. */
export const GHOST_GATEWAY_TIMEOUT_MS = 6000;
/** The native fetch gives up after 7 s itself; this only guards against a lost answer. */
export const GHOST_FETCH_TIMEOUT_MS = 15000;

export const GATEWAY_UNREACHABLE = "Unable to reach Air-Gap Ghost isolation gateway.";

export type GhostGatewayAnswer =
  { ok: true; isolated: Record<string, unknown> } | { ok: false; error: string };

/** Asks the cloud gateway to fetch and disarm `url`; never throws. */
export async function askGhostGateway(
  url: string,
  aiAudit: boolean,
  timeoutMs = GHOST_GATEWAY_TIMEOUT_MS,
): Promise<GhostGatewayAnswer> {
  try {
    const answer = await cloudRequest("/api/security/ghost-isolate", {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify({ url, aiAudit }),
      signal: AbortSignal.timeout(timeoutMs),
    });
    const body = isRecord(answer.body) ? answer.body : {};
    if (answer.ok && body.ok === true && isRecord(body.isolated)) {
      return { ok: true, isolated: body.isolated };
    }
    const error =
      typeof body.error === "string" && body.error ? body.error : "HTTP " + answer.status;
    return { ok: false, error };
  } catch {
    return { ok: false, error: GATEWAY_UNREACHABLE };
  }
}

/** The raw page as the native core fetched it, without cookies. Rejects with the native text. */
export function ghostFetchRaw(
  url: string,
  timeoutMs = GHOST_FETCH_TIMEOUT_MS,
): Promise<GhostFetchResult> {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const late = new Promise<never>((_, reject) => {
    timer = setTimeout(() => reject(new Error("Ghost fetch failed: no answer")), timeoutMs);
  });
  return Promise.race([invokeNative<GhostFetchResult>("ghost_fetch_raw", { url }), late]).finally(
    () => clearTimeout(timer),
  );
}
