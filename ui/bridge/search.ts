// Search: the cloud first, then the native commands.
import { cloudOrigin, cloudPost, isRecord } from "./cloud";
import { enc, nativeOrNull, nativeList, cloudList, nativeThenCloudList } from "./call";
import { invokeNative } from "./native";
import type {
  AiOverview,
  ImageResult,
  NewsArticle,
  PredictiveSuggestions,
  SearchResult,
  VideoResult,
  WebSource,
} from "./types";

/** The cloud's search first (even inside the desktop program), then the native one. */
export async function searchWeb(query: string): Promise<SearchResult[]> {
  const cloud = await cloudList<SearchResult>("/api/search?q=" + enc(query), "results");
  if (cloud && cloud.length > 0) return cloud;
  return nativeSearch(query);
}

/** The native search alone (`searchWeb` without its cloud step). */
export function nativeSearch(query: string): Promise<SearchResult[]> {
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
