// Tab web views: only inside the desktop shell at desktop size.
import { nativeOrNull } from "./call";
import { isDesktopNative } from "./formFactor";
import { invokeNative } from "./native";
import type { NativeTabWebviewBounds, NativeTelemetry, PageInspection } from "./types";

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

// Each of these drives one tab's web view; outside the desktop shell, or for a tab without a
// web view, they do nothing.

/** Back in the tab's own engine history (the page keeps its scroll position). */
export async function goBackTab(tabId: string): Promise<void> {
  if (isDesktopNative()) await nativeOrNull("go_back_tab_webview", { tabId });
}

export async function goForwardTab(tabId: string): Promise<void> {
  if (isDesktopNative()) await nativeOrNull("go_forward_tab_webview", { tabId });
}

/** Stops the tab's current load. */
export async function stopTab(tabId: string): Promise<void> {
  if (isDesktopNative()) await nativeOrNull("stop_tab_webview", { tabId });
}

export interface FindOptions {
  /** Search towards the start of the page. */
  backwards?: boolean;
  caseSensitive?: boolean;
}

/**
 * Highlights `text` in the tab's page and moves to the next (or previous) match. Resolves with
 * the number of matches: 0 when there is none, no web view, or no desktop shell.
 */
export async function findInTab(
  tabId: string,
  text: string,
  options: FindOptions = {},
): Promise<number> {
  if (!isDesktopNative()) return 0;
  const n = await nativeOrNull<number>("find_in_tab_webview", {
    tabId,
    text,
    backwards: options.backwards ?? false,
    caseSensitive: options.caseSensitive ?? false,
  });
  return typeof n === "number" ? n : 0;
}

/** Removes the highlights of the last find. */
export async function clearFindInTab(tabId: string): Promise<void> {
  if (isDesktopNative()) await nativeOrNull("clear_find_tab_webview", { tabId });
}

/** Zoom of the tab's page: 1 is 100 %; the native side keeps it within 0.3 to 5. */
export async function zoomTab(tabId: string, level: number): Promise<void> {
  if (isDesktopNative()) await nativeOrNull("zoom_tab_webview", { tabId, level });
}

/** Cancels a running download; its partial file is removed. */
export async function cancelDownload(id: string): Promise<void> {
  await nativeOrNull("cancel_download", { id });
}

/** The user's answer to a permission prompt. */
export async function answerPermissionRequest(id: string, allow: boolean): Promise<void> {
  await nativeOrNull("answer_permission_request", { id, allow });
}
