// Events the native core sends to the browser's own pages: the state of each tab's web view,
// failed loads, addresses to open, downloads and permission prompts. They reach the main window
// only (never a page shown in a tab) and carry JSON data only.
//
// Outside the desktop shell every subscription is a no-op that returns a no-op unsubscribe.
import { shellOn } from "./native";

/** A tab's web view: where it is, what it shows and what its buttons may do. */
export interface TabStateEvent {
  /** The page's own tab id, as sent to `syncTabWebview`. */
  tabId: string;
  url: string;
  title: string;
  isLoading: boolean;
  /** Load progress of the current navigation, 0 to 1. */
  progress: number;
  canGoBack: boolean;
  canGoForward: boolean;
  /** The registrable domain of `url` (what the shield's per-site switch is for); null when none. */
  site?: string | null;
}

/** "crashed": the process showing the tab's page ended and its web view is closed; placing
 * the tab again creates a new one. */
export type LoadFailureKind = "network" | "tls" | "http" | "blocked" | "crashed";

/** A top-level load of a tab that failed; the tab's view should give way to an error card. */
export interface TabLoadFailedEvent {
  tabId: string;
  url: string;
  kind: LoadFailureKind;
  /** For "blocked", the navigation guard's refusal text; otherwise the engine's description. */
  message: string;
}

/**
 * An address to open in a new web-view tab (ghost mode off, no opener): from another program
 * ("launcher": the command line or a second launch) or from a page in a tab ("page":
 * `window.open`, `target="_blank"`).
 */
export interface OpenRequestEvent {
  url: string;
  source: "launcher" | "page";
}

export type DownloadState = "running" | "finished" | "failed" | "cancelled";

/** One download, sent when it starts, as it progresses and when it ends. */
export interface DownloadEvent {
  id: string;
  /** The tab whose page started it; "" for the browser's own pages. */
  tabId: string;
  url: string;
  /** The file's name in the download folder (known once the download has a destination). */
  fileName: string;
  /** Full path of the file; "" until the destination is chosen. */
  path: string;
  receivedBytes: number;
  /** 0 when the server did not say. */
  totalBytes: number;
  state: DownloadState;
}

export type PermissionKind =
  | "geolocation"
  | "notifications"
  | "camera"
  | "microphone"
  | "camera-microphone"
  | "screen"
  | "clipboard"
  | "pointer-lock"
  | "media-keys"
  | "device-info"
  | "storage-access"
  | "other";

/**
 * A page in a tab asks for a permission. It stays denied unless the user allows it through
 * `answerPermissionRequest`; unanswered for 30 s it is denied.
 */
export interface PermissionRequestEvent {
  id: string;
  tabId: string;
  /** The asking page's origin, e.g. "https://maps.example". */
  origin: string;
  kind: PermissionKind;
}

/** A permission request is over (answered, timed out or its tab closed): close its prompt. */
export interface PermissionSettledEvent {
  id: string;
  allowed: boolean;
}

/** Every event by name, with its data. */
export interface NativeEvents {
  tab_state: TabStateEvent;
  tab_load_failed: TabLoadFailedEvent;
  open_request: OpenRequestEvent;
  download: DownloadEvent;
  permission_request: PermissionRequestEvent;
  permission_settled: PermissionSettledEvent;
}

export type NativeEventName = keyof NativeEvents;

/**
 * Calls `handler` with the data of every `name` event from now on; returns the function that
 * stops it. Outside the desktop shell nothing is ever delivered. Subscribing to "open_request"
 * also tells the native side that the page is ready for addresses from other programs: those
 * that arrived earlier are delivered then, in order.
 */
export function onNativeEvent<N extends NativeEventName>(
  name: N,
  handler: (data: NativeEvents[N]) => void,
): () => void {
  const on = shellOn();
  if (!on) return () => {};
  try {
    const off = on(name, (data) => handler(data as NativeEvents[N]));
    return typeof off === "function" ? off : () => {};
  } catch {
    return () => {};
  }
}

export const onTabState = (handler: (e: TabStateEvent) => void) =>
  onNativeEvent("tab_state", handler);
export const onTabLoadFailed = (handler: (e: TabLoadFailedEvent) => void) =>
  onNativeEvent("tab_load_failed", handler);
export const onOpenRequest = (handler: (e: OpenRequestEvent) => void) =>
  onNativeEvent("open_request", handler);
export const onDownload = (handler: (e: DownloadEvent) => void) =>
  onNativeEvent("download", handler);
export const onPermissionRequest = (handler: (e: PermissionRequestEvent) => void) =>
  onNativeEvent("permission_request", handler);
export const onPermissionSettled = (handler: (e: PermissionSettledEvent) => void) =>
  onNativeEvent("permission_settled", handler);
