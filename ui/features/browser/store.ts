// The browser page's one store: tabs, the address field, what is open over the content area,
// bookmarks, credentials and what the native core reports about each tab. Components read it
// with `useBrowser(selector)`; everything that changes it is an action of `browser`.
import { useSyncExternalStore } from "react";
import {
  answerPermissionRequest,
  cancelDownload,
  closeTabWebview,
  findInTab,
  clearFindInTab,
  getNativeTelemetry,
  goBackTab,
  goForwardTab,
  inspectPageNative,
  isDesktopNative,
  nukeBrowsingSession,
  reloadTabWebview,
  setShieldExceptions,
  stopTab,
  zeroizeArena,
  zoomTab,
  type DownloadEvent,
  type NativeTelemetry,
  type OpenRequestEvent,
  type PermissionRequestEvent,
  type PermissionSettledEvent,
  type TabLoadFailedEvent,
  type TabStateEvent,
} from "../../bridge";
import { cleanTrackingUrl, normalizeAddress } from "../../lib/address";
import { forgetEditHistorySoon } from "../../lib/editHistory";
import { assessPhishing } from "../../lib/phishing";
import { whenIdle } from "../../lib/schedule";
import {
  activateTab,
  activeTab,
  closeTab,
  cycleTab,
  decideAddress,
  hibernationScan,
  hostTitle,
  initialTabsState,
  jumpToTab,
  mergeBookmarks,
  newTab,
  openInNewTab,
  ownViewTab,
  reopenClosedTab,
  replaceAllTabs,
  stepHistory,
  switchWorkspace,
  tabOnOwnView,
  tabOpeningUrl,
  tabSearching,
  togglePin,
  toggleBookmark,
  updateTab,
  visibleTabs,
  webviewTab,
  type AppView,
  type Bookmark,
  type BrowserTab,
  type TabsState,
  type WorkspaceId,
} from "./model";
import { loadErrorCard } from "./loadError";
import { nextZoom } from "./zoom";
import { withSiteShield } from "./siteShield";
import { autofillHandlers, overlays, type AutofillCredential } from "./plugins";
import {
  addStrippedParams,
  finishDuressScrub,
  loadBookmarks,
  loadCredentials,
  loadDuressCode,
  loadShieldOffSites,
  saveBookmarks,
  saveShieldOffSites,
  saveCredentials,
  setCredentialStorage,
  type CredentialStorage,
  saveDuressCode,
  scrubForDuress,
  wipeStoredSession,
  type SavedCredential,
} from "./storage";

/** What the native core last said about a tab's web view. */
export interface TabRuntime {
  progress: number;
  canGoBack: boolean;
  canGoForward: boolean;
  /** The site (registrable domain) of the page the view shows, as the native side names it. */
  site?: string | null;
  /** A failed load or refused navigation: an error card covers the content area. */
  loadError?: { url: string; kind: string; message: string };
}

/** The page scan shown at the head of the side panel. */
export interface PageScan {
  url: string;
  latency: string;
  readingTime: string;
  security: string;
  keyEntities: string[];
  summary: string;
  native: boolean;
}

/** The domain audit the side panel shows for the active address. */
export interface DomainAudit {
  url: string;
  consensusScore: number;
  verdict: string;
  peerVotes: number;
  vectors: string[];
}

export interface FindState {
  open: boolean;
  text: string;
  matches: number;
}

export interface OpenOverlay {
  id: string;
  params: unknown;
}

export interface BrowserState {
  tabs: TabsState;
  /** Text of the address field. */
  address: string;
  /** Typed addresses open in the ghost view. */
  ghostDefault: boolean;
  overlay: OpenOverlay | null;
  /** The floating panel (the media dock), drawn in a corner without hiding the web view. */
  floating: OpenOverlay | null;
  palette: boolean;
  /** The phone layout's full-screen tab grid. */
  tabSwitcher: boolean;
  sidePanel: { open: boolean; section: string };
  split: { open: boolean; url: string };
  fullscreen: boolean;
  find: FindState;
  /** Page zoom of web-view tabs by tab id (absent: 100 %); each tab keeps its own. */
  zoom: Record<string, number>;
  /** Reader typography on the page's own views. */
  readerTypography: boolean;
  telemetry: NativeTelemetry | null;
  scan: PageScan | null;
  audit: DomainAudit | null;
  bookmarks: Bookmark[];
  credentials: SavedCredential[];
  duressCode: string;
  /** Sites the user turned the shield off for (stored; handed to the native side whole). */
  shieldOffSites: string[];
  runtime: Record<string, TabRuntime>;
  downloads: DownloadEvent[];
  permissions: PermissionRequestEvent[];
  /** Grows whenever the active tab's search must run (see SearchViewContext). */
  searchRun: number;
  /** Result mode from the page address when the page was opened. */
  initialResultMode: string;
  /** A deferred install prompt is held (outside the installed state only). */
  installAvailable: boolean;
}

export const DEFAULT_SPLIT_URL = "https://en.wikipedia.org/wiki/Special:Random";
export const DECOY_URL = "https://science.nasa.gov/mission/webb/";
const LOADING_MS = 650;
const RELOAD_MS = 600;
const SCAN_DEMO_MS = 450;
const LAUNCHER_BATCH_MS = 400;
/** The window address follows a change no sooner than this long after it... */
const ADDRESS_WRITE_EARLIEST_MS = 250;
/** ...at the first idle moment, or at the latest this long after that. */
const ADDRESS_WRITE_LATEST_MS = 1000;
let lastLauncherOpen = -Infinity;

/** The platform's "beforeinstallprompt" event, kept until the user asks to install. */
export interface DeferredInstallPrompt {
  prompt: () => Promise<unknown>;
}
let installPrompt: DeferredInstallPrompt | null = null;

// ---- The store ------------------------------------------------------------------------------

type Listener = () => void;
const listeners = new Set<Listener>();
let clock: () => number = () => Date.now();
let state: BrowserState = initialState(new URLSearchParams());

function initialState(params: URLSearchParams): BrowserState {
  return {
    tabs: initialTabsState(params, clock()),
    address: "",
    ghostDefault: true,
    overlay: null,
    floating: null,
    palette: false,
    tabSwitcher: false,
    sidePanel: { open: false, section: "" },
    split: { open: false, url: DEFAULT_SPLIT_URL },
    fullscreen: false,
    find: { open: false, text: "", matches: 0 },
    zoom: {},
    readerTypography: false,
    telemetry: null,
    scan: null,
    audit: null,
    bookmarks: [],
    credentials: [],
    duressCode: "",
    shieldOffSites: [],
    runtime: {},
    downloads: [],
    permissions: [],
    searchRun: params.get("q") || params.get("query") ? 1 : 0,
    initialResultMode: params.get("tab") ?? "",
    installAvailable: false,
  };
}

function set(patch: Partial<BrowserState> | ((s: BrowserState) => Partial<BrowserState>)): void {
  const p = typeof patch === "function" ? patch(state) : patch;
  state = { ...state, ...p };
  for (const l of listeners) l();
}

const setTabs = (f: (t: TabsState) => TabsState) => set((s) => ({ tabs: f(s.tabs) }));

export function getBrowserState(): BrowserState {
  return state;
}

export function subscribeBrowser(listener: Listener): () => void {
  listeners.add(listener);
  return () => {
    listeners.delete(listener);
  };
}

/** Reads a slice of the browser state; re-renders when that slice changes. */
export function useBrowser<T>(selector: (s: BrowserState) => T): T {
  return useSyncExternalStore(
    subscribeBrowser,
    () => selector(state),
    () => selector(state),
  );
}

/** The overlay flag: something of the page's own is drawn over the content area. */
export function isOverlayShown(s: BrowserState): boolean {
  return s.overlay !== null || s.palette || s.tabSwitcher;
}

export const selectActiveTab = (s: BrowserState) => activeTab(s.tabs);

// ---- Session wipe listeners -----------------------------------------------------------------

const wipeListeners = new Set<() => void>();

/** Called after the emergency wipe and the duress flow, to drop what a feature holds in memory. */
export function onSessionWipe(listener: () => void): () => void {
  wipeListeners.add(listener);
  return () => {
    wipeListeners.delete(listener);
  };
}

// ---- Window address -------------------------------------------------------------------------

// The window address waiting to be written. Replacing the history entry is not free in the
// engines (a same-document navigation, several milliseconds), so it is written a moment later,
// when the page is idle after the frames that show the change, and only when the query changed;
// edits in between apply to the waiting address.
let pendingAddress: URL | null = null;

function writePendingAddress(): void {
  const url = pendingAddress;
  pendingAddress = null;
  if (!url) return;
  try {
    if (url.search === window.location.search) return;
    window.history.replaceState(window.history.state, "", url.pathname + url.search + url.hash);
  } catch {
    // no window address to keep in step
  }
}

function replaceWindowQuery(edit: (p: URLSearchParams) => void): void {
  try {
    const waiting = pendingAddress !== null;
    const url = pendingAddress ?? new URL(window.location.href);
    edit(url.searchParams);
    url.search = url.searchParams.toString();
    pendingAddress = url;
    if (waiting) return;
    // Not before a search started by the same change has usually drawn its results: an idle
    // moment while it waits for its answer would otherwise take the write.
    window.setTimeout(
      () => whenIdle(writePendingAddress, ADDRESS_WRITE_LATEST_MS),
      ADDRESS_WRITE_EARLIEST_MS,
    );
  } catch {
    // no window address to keep in step
  }
}

function windowAddressFor(tab: BrowserTab | undefined, resultMode?: string): void {
  if (!tab || tab.mode !== "search") return;
  replaceWindowQuery((p) => {
    for (const k of ["q", "query", "tab", "view"]) if (k !== "tab" || !resultMode) p.delete(k);
    if (tab.appView === "analytics") p.set("view", "analytics");
    else if (tab.appView === "maps") p.set("view", "vellum");
    else if (tab.query) {
      p.set("q", tab.query);
      if (resultMode && resultMode !== "search-engine") p.set("tab", resultMode);
      else if (resultMode === "search-engine") p.delete("tab");
    } else p.delete("tab");
  });
}

// ---- Actions --------------------------------------------------------------------------------

function addressFieldFor(tab: BrowserTab | undefined): string {
  if (!tab) return "";
  return tab.mode === "webview" ? tab.url : tab.query;
}

/** After the active tab changed: the address field follows, and a search tab's search runs. */
function afterActivation(): void {
  const tab = activeTab(state.tabs);
  set((s) => ({
    address: addressFieldFor(tab),
    searchRun: tab?.mode === "search" && tab.query ? s.searchRun + 1 : s.searchRun,
    find: { open: false, text: "", matches: 0 },
  }));
  windowAddressFor(tab);
}

function clearLoadingLater(id: string, ms: number): void {
  setTimeout(() => setTabs((t) => updateTab(t, id, { isLoading: false })), ms);
}

// False when the tab's web view died with its process: the native side has closed it, and the
// next placement creates a new one on the tab's address (a reload would reach no view).
function viewSurvived(id: string): boolean {
  const kind = state.runtime[id]?.loadError?.kind;
  return kind === undefined || loadErrorCard(kind).reloadsView;
}

function clearRuntimeError(id: string): void {
  const r = state.runtime[id];
  if (!r?.loadError) return;
  set((s) => ({ runtime: { ...s.runtime, [id]: { ...r, loadError: undefined } } }));
}

/** Closed tabs: their web views go, and so does everything kept per tab id. */
function forgetTabs(ids: string[]): void {
  for (const id of ids) void closeTabWebview(id);
  set((s) => {
    const runtime = { ...s.runtime };
    const zoom = { ...s.zoom };
    for (const id of ids) {
      delete runtime[id];
      delete zoom[id];
    }
    return { runtime, zoom };
  });
}

function updateActive(f: (tab: BrowserTab) => BrowserTab): BrowserTab | undefined {
  const id = state.tabs.activeTabId;
  setTabs((t) => updateTab(t, id, (tab) => f(tab)));
  return activeTab(state.tabs);
}

function openUrlInActive(url: string, ghost: boolean, typed: string = url): void {
  // Rated as written, before the URL parser turns look-alike letters into punycode.
  const assessment = assessPhishing(typed);
  const tab = updateActive((t) => tabOpeningUrl(t, url, assessment, ghost));
  if (!tab) return;
  clearRuntimeError(tab.id);
  set({ address: url, scan: null, audit: null });
  if (tab.isLoading) clearLoadingLater(tab.id, LOADING_MS);
}

/** Reads the saved logins from their storage, unless the list changed meanwhile. */
function refreshCredentials(): void {
  const before = state.credentials;
  void loadCredentials().then((list) => {
    if (state.credentials === before) set({ credentials: list });
  });
}

/** The vault's encrypted storage of saved logins (see storage.ts). */
export function registerCredentialStorage(s: CredentialStorage): void {
  setCredentialStorage(s);
  refreshCredentials();
}

export const browser = {
  /** For tests and the page entry: starts again from the page address. */
  reset(params: URLSearchParams = new URLSearchParams(), now?: () => number): void {
    if (now) clock = now;
    state = {
      ...initialState(params),
      bookmarks: loadBookmarks(),
      credentials: [],
      duressCode: loadDuressCode(),
      shieldOffSites: loadShieldOffSites(),
    };
    state.address = addressFieldFor(activeTab(state.tabs));
    for (const l of listeners) l();
    refreshCredentials();
    // Before any tab is placed: the native side handles this call ahead of later ones.
    void sendShieldOffSites(state.shieldOffSites);
  },

  setClock(now: () => number): void {
    clock = now;
  },

  setAddress(text: string): void {
    set({ address: text });
  },

  /** Enter in the address field. */
  submitAddress(text: string = state.address): void {
    const d = decideAddress(text, state.duressCode);
    if (d.kind === "none") return;
    // What was typed is done with: the engine would otherwise keep its undo steps for the
    // page's whole life, one set per address typed.
    if (d.kind !== "search") forgetEditHistorySoon();
    if (d.kind === "duress") {
      void browser.runDuress();
      return;
    }
    if (d.kind === "search") {
      browser.executeSearch(d.query);
      return;
    }
    addStrippedParams(d.removedParams.length);
    const tab = updateActive((t) => tabOpeningUrl(t, d.url, d.assessment, state.ghostDefault));
    if (!tab) return;
    clearRuntimeError(tab.id);
    set({ address: d.url, scan: null, audit: null });
    if (tab.isLoading) clearLoadingLater(tab.id, LOADING_MS);
  },

  /** Runs a search in the active tab. */
  executeSearch(query: string): void {
    const q = query.trim();
    if (!q) return;
    forgetEditHistorySoon();
    const tab = updateActive((t) => tabSearching(t, q));
    set((s) => ({ address: q, searchRun: s.searchRun + 1 }));
    windowAddressFor(tab);
  },

  /** The navigation bar's Search, Finance and maps buttons. */
  openOwnView(view: AppView): void {
    const tab = updateActive((t) => tabOnOwnView(t, view));
    set({ address: "" });
    windowAddressFor(tab);
  },

  setResultMode(mode: string): void {
    windowAddressFor(activeTab(state.tabs), mode);
  },

  activate(id: string): void {
    setTabs((t) => activateTab(t, id, clock()));
    afterActivation();
  },

  newTab(): void {
    setTabs((t) => newTab(t, clock()));
    afterActivation();
  },

  closeTab(id: string = state.tabs.activeTabId): void {
    const r = closeTab(state.tabs, id, clock());
    if (!r.closed) return;
    const wasActive = state.tabs.activeTabId;
    set({ tabs: r.state });
    forgetTabs([r.closed.id]);
    if (r.state.activeTabId !== wasActive) afterActivation();
  },

  reopenClosedTab(): void {
    if (state.tabs.closedTabs.length === 0) return;
    setTabs((t) => reopenClosedTab(t, clock()));
    afterActivation();
  },

  switchWorkspace(ws: WorkspaceId): void {
    setTabs((t) => switchWorkspace(t, ws, clock()));
    afterActivation();
  },

  cycleTab(step: 1 | -1): void {
    const before = state.tabs;
    setTabs((t) => cycleTab(t, step, clock()));
    if (state.tabs !== before) afterActivation();
  },

  jumpToTab(n: number): void {
    const before = state.tabs;
    setTabs((t) => jumpToTab(t, n, clock()));
    if (state.tabs !== before) afterActivation();
  },

  togglePin(id: string = state.tabs.activeTabId): void {
    setTabs((t) => togglePin(t, id));
  },

  /** A new web-view tab in the desktop program; a new window without opener elsewhere. */
  openInNewTab(url: string, title?: string): void {
    if (!isDesktopNative()) {
      try {
        window.open(url, "_blank", "noopener,noreferrer");
      } catch {
        // pop-ups refused
      }
      return;
    }
    setTabs((t) => openInNewTab(t, url, title || hostTitle(url), clock()));
    afterActivation();
  },

  /** Native open requests: links that open windows, addresses from other programs. */
  handleOpenRequest(e: OpenRequestEvent): void {
    if (!e.url) return;
    const now = clock();
    // Several addresses handed over at once (a command line with many) open side by side:
    // the first one is shown, the others wait in the background until they are first shown.
    const background = e.source === "launcher" && now - lastLauncherOpen < LAUNCHER_BATCH_MS;
    if (e.source === "launcher") lastLauncherOpen = now;
    setTabs((t) => openInNewTab(t, e.url, hostTitle(e.url), now, background));
    if (!background) afterActivation();
  },

  /** The bookmark bar, links followed inside a ghost view, catalogue apps. */
  navigateInGhost(text: string): void {
    const address = normalizeAddress(text.trim());
    openUrlInActive(cleanTrackingUrl(address).cleanUrl, true, address);
    setTabs((t) => updateTab(t, t.activeTabId, { isLoading: false }));
  },

  /** Opens an address as the address field would. */
  openAddress(text: string): void {
    browser.submitAddress(text);
  },

  goBack(): void {
    const tab = activeTab(state.tabs);
    if (!tab) return;
    const rt = state.runtime[tab.id];
    if (tab.mode === "webview" && !tab.isGhostMode && rt?.canGoBack && isDesktopNative()) {
      void goBackTab(tab.id);
      return;
    }
    browser.stepHistory(-1);
  },

  goForward(): void {
    const tab = activeTab(state.tabs);
    if (!tab) return;
    const rt = state.runtime[tab.id];
    if (tab.mode === "webview" && !tab.isGhostMode && rt?.canGoForward && isDesktopNative()) {
      void goForwardTab(tab.id);
      return;
    }
    browser.stepHistory(1);
  },

  stepHistory(step: 1 | -1): void {
    const tab = activeTab(state.tabs);
    const next = tab && stepHistory(tab, step);
    if (!next) return;
    const entry = next.history[next.historyIndex]!;
    const applied =
      next.mode === "webview" ? { ...next, phishingAssessment: assessPhishing(entry) } : next;
    setTabs((t) => updateTab(t, next.id, applied));
    clearRuntimeError(next.id);
    set((s) => ({
      address: addressFieldFor(applied),
      searchRun: entry.startsWith("search:") ? s.searchRun + 1 : s.searchRun,
    }));
    windowAddressFor(applied);
  },

  reload(): void {
    const tab = activeTab(state.tabs);
    if (!tab) return;
    setTabs((t) => updateTab(t, tab.id, { isLoading: true }));
    const reloadsView = viewSurvived(tab.id);
    clearRuntimeError(tab.id);
    if (tab.mode === "webview" && reloadsView) void reloadTabWebview(tab.id);
    else if (tab.query) set((s) => ({ searchRun: s.searchRun + 1 }));
    clearLoadingLater(tab.id, RELOAD_MS);
  },

  stop(): void {
    const tab = activeTab(state.tabs);
    if (!tab) return;
    void stopTab(tab.id);
    setTabs((t) => updateTab(t, tab.id, { isLoading: false }));
  },

  /** The error card's button: "Try Again" reloads the view, "Reload" after a crash places a new one. */
  retryLoad(): void {
    const tab = activeTab(state.tabs);
    if (!tab) return;
    const reloadsView = viewSurvived(tab.id);
    clearRuntimeError(tab.id);
    if (reloadsView) void reloadTabWebview(tab.id);
  },

  /** The navigation bar's ghost toggle: the default, and the active web-view tab with it. */
  toggleGhostDefault(): void {
    const ghost = !state.ghostDefault;
    set({ ghostDefault: ghost });
    const tab = activeTab(state.tabs);
    if (tab?.mode === "webview") setTabs((t) => updateTab(t, tab.id, { isGhostMode: ghost }));
  },

  setTabGhost(ghost: boolean, id: string = state.tabs.activeTabId): void {
    setTabs((t) => updateTab(t, id, { isGhostMode: ghost, isPhishingAlert: false }));
  },

  /** The interstitial's "Destroy Tab & Zeroize RAM". */
  destroyPhishingTab(): void {
    const id = state.tabs.activeTabId;
    const tab = activeTab(state.tabs);
    // A pinned tab cannot close: it is taken back to the search home instead.
    if (tab?.isPinned) browser.openOwnView("search");
    else browser.closeTab(id);
  },

  setOverlay(overlay: OpenOverlay | null): void {
    if (overlay && overlays.get(overlay.id)?.frame === "floating") {
      set({ floating: state.floating?.id === overlay.id ? null : overlay, palette: false });
      return;
    }
    set({ overlay, palette: overlay ? false : state.palette });
  },

  closeFloating(): void {
    set({ floating: null });
  },

  setPalette(open: boolean): void {
    set({ palette: open });
  },

  setTabSwitcher(open: boolean): void {
    set({ tabSwitcher: open });
  },

  toggleSidePanel(section: string = ""): void {
    set((s) => ({
      sidePanel: {
        open: !s.sidePanel.open || (section !== "" && section !== s.sidePanel.section),
        section,
      },
    }));
  },

  openSidePanel(section: string = ""): void {
    set({ sidePanel: { open: true, section } });
  },

  closeSidePanel(): void {
    set((s) => ({ sidePanel: { ...s.sidePanel, open: false } }));
  },

  toggleSplit(): void {
    set((s) => ({ split: { ...s.split, open: !s.split.open } }));
  },

  setSplitUrl(text: string): void {
    const t = text.trim();
    if (!t) return;
    set((s) => ({ split: { ...s.split, url: normalizeAddress(t) } }));
  },

  toggleFullscreen(): void {
    set((s) => ({ fullscreen: !s.fullscreen }));
  },

  /** Alt+F / Ctrl+F: the find bar on web-view tabs, reader typography on the own views. */
  toggleFind(): void {
    const tab = activeTab(state.tabs);
    if (tab?.mode === "webview" && !tab.isGhostMode) {
      if (state.find.open) browser.closeFind();
      else set({ find: { open: true, text: state.find.text, matches: 0 } });
      return;
    }
    set((s) => ({ readerTypography: !s.readerTypography }));
  },

  async find(text: string, backwards = false): Promise<void> {
    const tab = activeTab(state.tabs);
    set((s) => ({ find: { ...s.find, text } }));
    if (!tab) return;
    if (!text) {
      void clearFindInTab(tab.id);
      set((s) => ({ find: { ...s.find, matches: 0 } }));
      return;
    }
    const matches = await findInTab(tab.id, text, { backwards, caseSensitive: false });
    if (state.find.text === text) set((s) => ({ find: { ...s.find, matches } }));
  },

  /** Ctrl+Plus / Ctrl+Minus / Ctrl+0 on the active web-view tab's page. */
  zoom(step: 1 | -1 | 0): void {
    const tab = activeTab(state.tabs);
    if (tab?.mode !== "webview" || tab.isGhostMode) return;
    const level = nextZoom(state.zoom[tab.id] ?? 1, step);
    set((s) => ({ zoom: { ...s.zoom, [tab.id]: level } }));
    void zoomTab(tab.id, level);
  },

  closeFind(): void {
    const tab = activeTab(state.tabs);
    if (tab) void clearFindInTab(tab.id);
    set({ find: { open: false, text: "", matches: 0 } });
  },

  // ---- Bookmarks and credentials ------------------------------------------------------------

  toggleBookmark(): void {
    const tab = activeTab(state.tabs);
    if (!tab || tab.mode !== "webview" || !tab.url) return;
    browser.setBookmarks(toggleBookmark(state.bookmarks, tab.url, tab.title || tab.url));
  },

  setBookmarks(list: Bookmark[]): void {
    set({ bookmarks: list });
    saveBookmarks(list);
  },

  /** Imported bookmarks, merged by address; returns how many were new. */
  mergeBookmarks(imported: readonly Bookmark[]): number {
    const before = state.bookmarks.length;
    browser.setBookmarks(mergeBookmarks(state.bookmarks, imported));
    return state.bookmarks.length - before;
  },

  setCredentials(list: SavedCredential[]): void {
    set({ credentials: list });
    saveCredentials(list);
  },

  setDuressCode(code: string): void {
    set({ duressCode: saveDuressCode(code) });
  },

  /** Replaces every tab (the vault's sync restore). */
  replaceTabs(tabs: BrowserTab[]): void {
    if (tabs.length === 0) return;
    forgetTabs(state.tabs.tabs.map((t) => t.id));
    set((s) => ({ tabs: replaceAllTabs(s.tabs, tabs) }));
    afterActivation();
  },

  webviewTab(id: string, url: string, title: string, ghost: boolean): BrowserTab {
    return { ...webviewTab(id, url, title, clock()), isGhostMode: ghost };
  },

  // ---- Page scan ----------------------------------------------------------------------------

  async scanPage(): Promise<void> {
    const tab = activeTab(state.tabs);
    browser.openSidePanel("scan");
    const url = tab?.mode === "webview" ? tab.url : "";
    const a = url ? assessPhishing(url) : null;
    const suspicious =
      a?.threatLevel === "SUSPICIOUS_UNVERIFIED" || a?.threatLevel === "CRITICAL_PHISHING";
    set({
      audit: a && {
        url,
        consensusScore: suspicious ? 48.5 : 99.2,
        verdict: suspicious ? "Caution — Check Domain" : "Unfiltered / Keelstone",
        peerVotes: 42,
        vectors: a.threatVectors,
      },
    });
    const native = url && isDesktopNative() ? await inspectPageNative(url) : null;
    if (native) {
      set({ scan: scanFromInspection(url, native) });
      return;
    }
    await new Promise((r) => setTimeout(r, SCAN_DEMO_MS));
    set({ scan: demoScan(url) });
  },

  // ---- Native reports -----------------------------------------------------------------------

  async pollTelemetry(): Promise<void> {
    const telemetry = await getNativeTelemetry();
    if (telemetry) set({ telemetry });
  },

  hibernate(): void {
    const r = hibernationScan(state.tabs, clock());
    if (r.hibernated.length === 0) return;
    // What the closed views reported goes with them; the zoom stays for the view made on waking.
    set((s) => {
      const runtime = { ...s.runtime };
      for (const id of r.hibernated) delete runtime[id];
      return { tabs: r.state, runtime };
    });
    for (const id of r.hibernated) void closeTabWebview(id);
  },

  handleTabState(e: TabStateEvent): void {
    const tab = state.tabs.tabs.find((t) => t.id === e.tabId);
    if (!tab || tab.mode !== "webview") return;
    const urlChanged = e.url && e.url !== tab.url;
    setTabs((t) =>
      updateTab(t, e.tabId, (old) => {
        const history = [...old.history];
        if (urlChanged) history[old.historyIndex] = e.url;
        return {
          title: e.title || old.title,
          url: e.url || old.url,
          isLoading: e.isLoading,
          history,
        };
      }),
    );
    const prev = state.runtime[e.tabId];
    // The first report of a view made again after hibernation: it starts at 100 %, the native
    // side having forgotten the closed view's zoom.
    const level = state.zoom[e.tabId];
    if (!prev && level !== undefined && level !== 1) void zoomTab(e.tabId, level);
    // A page that loads again after a failure takes its card away.
    const loadError = urlChanged && e.isLoading ? undefined : prev?.loadError;
    set((s) => ({
      runtime: {
        ...s.runtime,
        [e.tabId]: {
          progress: e.progress,
          canGoBack: e.canGoBack,
          canGoForward: e.canGoForward,
          site: e.site === undefined ? prev?.site : e.site,
          loadError,
        },
      },
    }));
    if (urlChanged && state.tabs.activeTabId === e.tabId) set({ address: e.url });
  },

  handleLoadFailed(e: TabLoadFailedEvent): void {
    if (!state.tabs.tabs.some((t) => t.id === e.tabId)) return;
    set((s) => {
      const prev = s.runtime[e.tabId] ?? { progress: 0, canGoBack: false, canGoForward: false };
      return {
        runtime: {
          ...s.runtime,
          [e.tabId]: { ...prev, loadError: { url: e.url, kind: e.kind, message: e.message } },
        },
      };
    });
    setTabs((t) => updateTab(t, e.tabId, { isLoading: false }));
  },

  handleDownload(e: DownloadEvent): void {
    set((s) => {
      const i = s.downloads.findIndex((d) => d.id === e.id);
      const downloads = i < 0 ? [e, ...s.downloads] : s.downloads.map((d, j) => (j === i ? e : d));
      return { downloads };
    });
  },

  cancelDownload(id: string): void {
    void cancelDownload(id);
  },

  handlePermissionRequest(e: PermissionRequestEvent): void {
    set((s) => ({ permissions: [...s.permissions.filter((p) => p.id !== e.id), e] }));
  },

  handlePermissionSettled(e: PermissionSettledEvent): void {
    set((s) => ({ permissions: s.permissions.filter((p) => p.id !== e.id) }));
  },

  answerPermission(id: string, allow: boolean): void {
    void answerPermissionRequest(id, allow);
    set((s) => ({ permissions: s.permissions.filter((p) => p.id !== id) }));
  },

  /** Holds the platform's deferred install prompt (outside the installed state). */
  holdInstallPrompt(prompt: DeferredInstallPrompt | null): void {
    installPrompt = prompt;
    set({ installAvailable: prompt !== null });
  },

  async promptInstall(): Promise<void> {
    const prompt = installPrompt;
    if (!prompt) return;
    browser.holdInstallPrompt(null);
    try {
      await prompt.prompt();
    } catch {
      // dismissed or refused
    }
  },

  /** The address field's "Autofill": the vault's handler, else the password to the clipboard. */
  async autofill(credential: AutofillCredential): Promise<void> {
    const tab = activeTab(state.tabs);
    const handler = autofillHandlers.list()[0];
    if (handler) {
      await handler.run(credential, tab?.url ?? "");
      return;
    }
    try {
      await navigator.clipboard.writeText(credential.secretPassword);
    } catch {
      // no clipboard
    }
  },

  // ---- Wipe and duress ----------------------------------------------------------------------

  // ---- The shield's per-site switch ------------------------------------------------------------

  /**
   * Turns the shield on or off for `site`: stores the list, hands it to the native side and,
   * once that took effect, reloads every web-view tab showing the site.
   */
  async setSiteShield(site: string, on: boolean): Promise<void> {
    const sites = withSiteShield(state.shieldOffSites, site, on);
    set({ shieldOffSites: sites });
    saveShieldOffSites(sites);
    await sendShieldOffSites(sites);
    for (const tab of state.tabs.tabs) {
      if (tab.mode !== "webview" || state.runtime[tab.id]?.site !== site) continue;
      if (!viewSurvived(tab.id)) continue;
      clearRuntimeError(tab.id);
      void reloadTabWebview(tab.id);
    }
  },

  /** "Emergency Zeroize Memory": native session and arena, stored data, every tab. */
  async emergencyWipe(): Promise<void> {
    const now = clock();
    const oldIds = state.tabs.tabs.map((t) => t.id);
    await nukeBrowsingSession();
    await zeroizeArena();
    wipeStoredSession();
    const tab = ownViewTab("tab-nuked-" + now, "search", now, "personal", "Tovren 2030 Core");
    afterWipe(oldIds, [tab]);
  },

  /** The duress flow: everything destroyed, a harmless decoy shown. */
  async runDuress(): Promise<void> {
    const oldIds = state.tabs.tabs.map((t) => t.id);
    scrubForDuress(clock());
    await nukeBrowsingSession();
    scrubForDuress(clock());
    await zeroizeArena();
    finishDuressScrub();
    const now = clock();
    const decoy: BrowserTab = {
      ...webviewTab("tab-decoy-" + now, DECOY_URL, "NASA Astrophysics Directorate", now),
      query: "James Webb Deep Field Discoveries",
      isGhostMode: true,
    };
    afterWipe(oldIds, [decoy]);
  },
};

/** The native side keeps the list as one entry per site; the page takes its answer. */
async function sendShieldOffSites(sites: string[]): Promise<void> {
  const kept = await setShieldExceptions(sites);
  if (!kept || state.shieldOffSites !== sites) return;
  if (kept.length !== sites.length || kept.some((s, i) => s !== sites[i])) {
    set({ shieldOffSites: kept });
    saveShieldOffSites(kept);
  }
}

function afterWipe(oldIds: string[], tabs: BrowserTab[]): void {
  // The native wipe has closed every tab view already; the page forgets them too.
  set((s) => ({
    tabs: replaceAllTabs(s.tabs, tabs),
    bookmarks: [],
    credentials: [],
    shieldOffSites: [],
    runtime: {},
    zoom: {},
    downloads: [],
    permissions: [],
    scan: null,
    audit: null,
    overlay: null,
    floating: null,
    palette: false,
    tabSwitcher: false,
    find: { open: false, text: "", matches: 0 },
  }));
  void oldIds;
  void sendShieldOffSites([]);
  afterActivation();
  for (const l of wipeListeners) {
    try {
      l();
    } catch {
      // one feature's failure does not stop the others
    }
  }
}

function str(v: unknown, fallback = ""): string {
  return typeof v === "string" ? v : typeof v === "number" ? String(v) : fallback;
}

function scanFromInspection(url: string, r: Record<string, unknown>): PageScan {
  const headings = Array.isArray(r.headings) ? r.headings.map((h) => str(h)).filter(Boolean) : [];
  const entities = headings.length
    ? headings.slice(0, 5)
    : [
        str(r.title) || "Live Document",
        str(r.linksCount, "0") + " Links",
        str(r.scriptsCount, "0") + " Scripts",
      ];
  return {
    url,
    latency: str(r.latencyMs, "0") + " ms",
    readingTime: str(r.readingTime),
    security: r.isHttps === true ? "TLS Verified • Clean" : "HTTP Unencrypted Warning",
    keyEntities: entities,
    summary: str(r.summary),
    native: true,
  };
}

function demoScan(url: string): PageScan {
  const host = url ? hostTitle(url) : "Tovren Search";
  return {
    url,
    latency: "38 ms",
    readingTime: "4 min read",
    security: url.startsWith("http://") ? "HTTP Unencrypted Warning" : "TLS Verified • Clean",
    keyEntities: [host, "Live Document", "Zero-JS Preview"],
    summary: `Demonstration scan of ${host}: the native inspector is available in the desktop program.`,
    native: false,
  };
}

export { visibleTabs, type BrowserTab };
