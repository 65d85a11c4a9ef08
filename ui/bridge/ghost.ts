// Fetches a page for the ghost view without running it: the cloud isolation gateway first,
// then (inside the desktop shell) the native cookie-less fetch, disarmed here.
import { disarmPage, type IsolatedDocument } from "../lib/ghostDocument";
import { cloudPost, isRecord } from "./cloud";
import { errorText, invokeNative, isNativeShell } from "./native";
import type { GhostFetchResult } from "./types";

export type GhostIsolation =
  { ok: true; isolated: IsolatedDocument } | { ok: false; error: string };

export async function isolateInGhost(url: string, aiAudit: boolean): Promise<GhostIsolation> {
  let cloudFailure: string;
  try {
    const answer = await cloudPost("/api/security/ghost-isolate", { url, aiAudit });
    const body = isRecord(answer.body) ? answer.body : {};
    if (answer.ok && body.ok === true && isRecord(body.isolated)) {
      return { ok: true, isolated: body.isolated as unknown as IsolatedDocument };
    }
    cloudFailure =
      typeof body.error === "string" && body.error ? body.error : "HTTP " + answer.status;
  } catch {
    cloudFailure = "Unable to reach Air-Gap Ghost isolation gateway.";
  }
  if (!isNativeShell()) return { ok: false, error: cloudFailure };

  try {
    const raw = await invokeNative<GhostFetchResult>("ghost_fetch_raw", { url });
    return {
      ok: true,
      isolated: disarmPage({
        html: raw.html,
        targetUrl: url,
        finalUrl: raw.finalUrl,
        cookiesDropped: raw.cookiesDropped,
        latencyMs: raw.latencyMs,
      }),
    };
  } catch (e) {
    return { ok: false, error: errorText(e) || "Native Ghost fetch failed." };
  }
}
