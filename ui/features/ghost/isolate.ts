// Fetches a page for the ghost view without running it: the cloud isolation gateway first; when
// it fails inside the desktop shell, the native cookie-less fetch, disarmed here.
import { askGhostGateway, errorText, ghostFetchRaw, isNativeShell } from "../../bridge";
import { LOCAL_ENGINE_LABEL, disarmDocument } from "./disarm";
import { readGatewayDocument } from "./model";
import type { GhostIsolation } from "./types";

export const NATIVE_FETCH_FAILED = "Native Ghost fetch failed.";

export async function isolateInGhost(url: string, aiAudit: boolean): Promise<GhostIsolation> {
  const cloud = await askGhostGateway(url, aiAudit);
  if (cloud.ok) return { ok: true, isolated: readGatewayDocument(cloud.isolated, url) };
  if (!isNativeShell()) return cloud;

  try {
    const raw: unknown = await ghostFetchRaw(url);
    if (typeof raw !== "object" || raw === null) return { ok: false, error: NATIVE_FETCH_FAILED };
    const { html, finalUrl, cookiesDropped, latencyMs } = raw as Record<string, unknown>;
    return {
      ok: true,
      isolated: disarmDocument(
        typeof html === "string" ? html : "",
        url,
        typeof finalUrl === "string" && finalUrl ? finalUrl : url,
        typeof cookiesDropped === "number" ? cookiesDropped : 0,
        typeof latencyMs === "number" ? latencyMs : 0,
        LOCAL_ENGINE_LABEL,
      ),
    };
  } catch (e) {
    return { ok: false, error: errorText(e) || NATIVE_FETCH_FAILED };
  }
}
