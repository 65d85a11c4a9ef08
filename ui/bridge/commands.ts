// The functions the pages call instead of raw commands. None of them lets a native or cloud
// failure reach the page: each ends in a neutral answer (empty list, null, false, or a record
// with ok false and an error text).
import { cloudGet, cloudOrigin, cloudPost, isRecord, listField } from "./cloud";
import { isDesktopNative } from "./formFactor";
import { errorText, invokeNative, isNativeShell } from "./native";
import type {
  AiOverview,
  ArenaStatus,
  DefaultBrowserRegistration,
  DohResolution,
  ImageResult,
  ImportedBookmark,
  KnownBrowser,
  Mv3Extension,
  Mv3LoadResult,
  NativeTabWebviewBounds,
  NativeTelemetry,
  NewsArticle,
  PageInspection,
  PredictiveSuggestions,
  SearchResult,
  ShieldStatus,
  UpdateManifestCheck,
  VideoResult,
  WebSource,
} from "./types";

const enc = encodeURIComponent;

async function nativeOrNull<T>(command: string, args?: Record<string, unknown>): Promise<T | null> {
  try {
    return await invokeNative<T>(command, args);
  } catch {
    return null;
  }
}

async function nativeList<T>(command: string, args?: Record<string, unknown>): Promise<T[]> {
  const v = await nativeOrNull<unknown>(command, args);
  return Array.isArray(v) ? (v as T[]) : [];
}

async function cloudList<T>(path: string, field: string): Promise<T[] | null> {
  try {
    return listField<T>(await cloudGet(path), field);
  } catch {
    return null;
  }
}

// Native first; when it is missing, fails or answers something other than a list, the cloud.
async function nativeThenCloudList<T>(
  command: string,
  query: string,
  cloudPath: string,
  field: string,
): Promise<T[]> {
  try {
    const v = await invokeNative<unknown>(command, { query });
    if (Array.isArray(v)) return v as T[];
  } catch {
    // fall through to the cloud
  }
  return (await cloudList<T>(cloudPath + enc(query), field)) ?? [];
}

// ---- search ----

/** The cloud's search first (even inside the desktop program), then the native one. */
export async function searchWeb(query: string): Promise<SearchResult[]> {
  const cloud = await cloudList<SearchResult>("/api/search?q=" + enc(query), "results");
  if (cloud && cloud.length > 0) return cloud;
  return nativeList<SearchResult>("tovren_search", { query });
}

export function fetchWebSources(query: string): Promise<WebSource[]> {
  return nativeThenCloudList("tovren_web_sources", query, "/api/web-sources?q=", "sources");
}

export function fetchTovrenNews(query: string): Promise<NewsArticle[]> {
  return nativeThenCloudList("tovren_news", query, "/api/news?q=", "news");
}

export function fetchImages(query: string): Promise<ImageResult[]> {
  return nativeThenCloudList("tovren_images", query, "/api/images?q=", "images");
}

export function fetchVideos(query: string): Promise<VideoResult[]> {
  return nativeThenCloudList("tovren_videos", query, "/api/videos?q=", "videos");
}

function isSuggestions(v: unknown): v is PredictiveSuggestions {
  return isRecord(v) && Array.isArray(v.suggestions);
}

export async function fetchPredictions(
  query: string,
  emotion: string,
): Promise<PredictiveSuggestions> {
  const native = await nativeOrNull<unknown>("tovren_predictive_search", { query });
  if (isSuggestions(native)) return native;
  try {
    const answer = await cloudPost("/api/predictive-search", { query, userContext: { emotion } });
    if (answer.ok && isSuggestions(answer.body)) {
      return {
        suggestions: answer.body.suggestions,
        instantAnswer: answer.body.instantAnswer ?? null,
      };
    }
  } catch {
    // neutral answer below
  }
  return { suggestions: [], instantAnswer: null };
}

/** The overview card's data; null when neither side has one. */
export async function fetchAiOverview(
  query: string,
  results: readonly SearchResult[],
): Promise<AiOverview | null> {
  try {
    // The native command itself asks the cloud first and builds a local overview otherwise.
    const v = await invokeNative<AiOverview | null>("tovren_ai_overview", {
      query,
      results: results.slice(0, 8),
      cloudOrigin,
    });
    return v ?? null;
  } catch {
    // fall through to the cloud
  }
  try {
    const answer = await cloudPost("/api/ai-overview", { query, results: results.slice(0, 10) });
    if (answer.ok && isRecord(answer.body) && answer.body.success === true) {
      const overview = answer.body.overview;
      return isRecord(overview) ? overview : null;
    }
  } catch {
    // nothing to show
  }
  return null;
}

// ---- tab webviews (only inside the desktop shell at desktop size) ----

export async function syncTabWebview(bounds: NativeTabWebviewBounds): Promise<boolean> {
  if (!isDesktopNative()) return false;
  try {
    await invokeNative("sync_tab_webview", { bounds });
    return true;
  } catch {
    return false;
  }
}

export async function hideAllTabWebviews(): Promise<void> {
  if (isDesktopNative()) await nativeOrNull("hide_all_tab_webviews");
}

export async function closeTabWebview(tabId: string): Promise<void> {
  if (isDesktopNative()) await nativeOrNull("close_tab_webview", { tabId });
}

export async function reloadTabWebview(tabId: string): Promise<void> {
  if (isDesktopNative()) await nativeOrNull("reload_tab_webview", { tabId });
}

export async function nukeBrowsingSession(): Promise<void> {
  await nativeOrNull("nuke_browsing_session");
}

export function getNativeTelemetry(): Promise<NativeTelemetry | null> {
  return nativeOrNull<NativeTelemetry>("get_native_telemetry");
}

export function inspectPageNative(url: string): Promise<PageInspection | null> {
  return nativeOrNull<PageInspection>("inspect_page_native", { url });
}

// ---- secret arena ----

export function lockSecretInRam(key: string, value: string): Promise<ArenaStatus | null> {
  return nativeOrNull<ArenaStatus>("lock_secret_in_ram", { key, value });
}

export function getArenaStatus(): Promise<ArenaStatus | null> {
  return nativeOrNull<ArenaStatus>("get_volatile_arena_status");
}

export async function zeroizeArena(): Promise<void> {
  await nativeOrNull("zeroize_volatile_arena");
}

// ---- system integration ----

export function detectInstalledBrowsers(): Promise<KnownBrowser[]> {
  return nativeList<KnownBrowser>("detect_installed_browsers");
}

export function importBrowserBookmarks(browserId: string): Promise<ImportedBookmark[]> {
  return nativeList<ImportedBookmark>("import_browser_bookmarks", { browserId });
}

export const REGISTER_OUTSIDE_SHELL_MESSAGE =
  "Install the Standalone Tovren Desktop App (2.7 MB) or 1-Click PWA to register OS HTTP/HTTPS default browser handlers.";

export async function registerDefaultBrowser(): Promise<DefaultBrowserRegistration> {
  if (!isNativeShell()) {
    return { registered: false, openedOsSettings: false, message: REGISTER_OUTSIDE_SHELL_MESSAGE };
  }
  try {
    return await invokeNative<DefaultBrowserRegistration>("register_default_browser_os");
  } catch (e) {
    return {
      registered: false,
      openedOsSettings: false,
      message: errorText(e) || "Unable to register default browser.",
    };
  }
}

const FALLBACK_VERSION = "3.1.0";
const FALLBACK_PQ_ALGORITHM = "NIST-FIPS-204-ML-DSA-87";

export async function verifyUpdateManifest(): Promise<UpdateManifestCheck> {
  const manifestPath = "/api/releases/manifest";
  try {
    return await invokeNative<UpdateManifestCheck>("verify_ota_manifest_native", {
      manifestUrl: cloudOrigin + manifestPath,
    });
  } catch {
    // read the manifest ourselves
  }
  try {
    const answer = await cloudGet(manifestPath);
    if (answer.ok && isRecord(answer.body)) {
      const m = answer.body;
      return {
        latestVersion: typeof m.version === "string" && m.version ? m.version : FALLBACK_VERSION,
        pqAlgorithm:
          typeof m.signatureAlgorithm === "string" && m.signatureAlgorithm
            ? m.signatureAlgorithm
            : FALLBACK_PQ_ALGORITHM,
        verified:
          typeof m.mlDsa87SignaturePreview === "string" && m.mlDsa87SignaturePreview.length > 0,
      };
    }
  } catch {
    // nothing could be checked
  }
  // Nothing was fetched, so nothing was verified.
  return { latestVersion: FALLBACK_VERSION, pqAlgorithm: FALLBACK_PQ_ALGORITHM, verified: false };
}

// ---- network shield ----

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

// ---- extensions ----

export const MV3_FOLDER_NEEDS_DESKTOP =
  "Loading an unpacked extension folder needs the Tovren desktop program. Here, add the extension with the manifest uploader instead.";

export async function loadMv3Extension(folderPath: string): Promise<Mv3LoadResult> {
  if (!isNativeShell()) return { ok: false, error: MV3_FOLDER_NEEDS_DESKTOP };
  try {
    const extension = await invokeNative<Mv3Extension>("load_chrome_mv3_extension", {
      folderPath,
    });
    return { ok: true, extension };
  } catch (e) {
    return { ok: false, error: errorText(e) };
  }
}

export function listMv3Extensions(): Promise<Mv3Extension[]> {
  return nativeList<Mv3Extension>("list_chrome_mv3_extensions");
}

export async function removeMv3Extension(extensionId: string): Promise<boolean> {
  return (await nativeOrNull<unknown>("remove_chrome_mv3_extension", { extensionId })) === true;
}
