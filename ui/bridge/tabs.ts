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
