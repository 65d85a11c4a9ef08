// "Analyse the page" with no cloud: inside the desktop shell the page is fetched natively
// without cookies and read as text; nothing of it runs.
import { invokeNative, isNativeShell } from "../../bridge";
import type { GhostFetchResult } from "../../bridge";
import { pageTextFromHtml, type PageText } from "./pageText";

export const LOCAL_FETCH_TIMEOUT_MS = 12_000;

/** The page's text, or null outside the desktop shell or when the fetch fails. */
export async function loadPageLocally(url: string): Promise<PageText | null> {
  if (!url || !isNativeShell() || !/^https?:\/\//i.test(url)) return null;
  let timer: ReturnType<typeof setTimeout> | undefined;
  try {
    const raw = await Promise.race([
      invokeNative<GhostFetchResult>("ghost_fetch_raw", { url }),
      new Promise<never>((_, reject) => {
        timer = setTimeout(() => reject(new Error("timed out")), LOCAL_FETCH_TIMEOUT_MS);
      }),
    ]);
    if (!raw || typeof raw.html !== "string") return null;
    const page = pageTextFromHtml(raw.html, raw.finalUrl || url);
    return page.text ? page : null;
  } catch {
    return null;
  } finally {
    clearTimeout(timer);
  }
}
