// Tabs, workspaces and the address field as plain data: every operation takes the state and
// returns a new one. No React, no bridge, no storage; the clock comes in as `now`.
import { cleanTrackingUrl, isUrlLike, normalizeAddress } from "../../lib/address";
import { assessPhishing, type PhishingAssessment } from "../../lib/phishing";

export type WorkspaceId = "personal" | "work" | "finance" | "research";
export type AppView = "search" | "analytics" | "maps";
export type TabMode = "search" | "webview";

export interface BrowserTab {
  id: string;
  title: string;
  url: string;
  query: string;
  mode: TabMode;
  appView: AppView;
  /** Absent counts as "personal". */
  workspaceId?: WorkspaceId;
  isPinned: boolean;
  isLoading: boolean;
  isGhostMode: boolean;
  isPhishingAlert: boolean;
  phishingAssessment?: PhishingAssessment;
  isHibernated: boolean;
  lastActiveAt: number;
  /** "home", "search:" + query, "view:analytics", "view:maps" or an absolute URL. */
  history: string[];
  historyIndex: number;
}

export interface Workspace {
  id: WorkspaceId;
  label: string;
  /** Dot colour in the switcher. */
  color: string;
}

export const WORKSPACES: readonly Workspace[] = [
  { id: "personal", label: "Personal", color: "bg-emerald-500" },
  { id: "work", label: "Work", color: "bg-cyan-500" },
  { id: "finance", label: "Finance", color: "bg-amber-500" },
  { id: "research", label: "Research", color: "bg-purple-500" },
];

export const CLOSED_STACK_DEPTH = 15;
export const HIBERNATE_AFTER_MS = 600_000;

export const FINANCE_TITLE = "Tovren Institutional Finance";
export const MAPS_TITLE = "Vellum Keelstone GIS";
export const SEARCH_TITLE = "Tovren Search";

export interface TabsState {
  tabs: BrowserTab[];
  activeTabId: string;
  activeWorkspace: WorkspaceId;
  /** Most recent first, at most CLOSED_STACK_DEPTH. */
  closedTabs: BrowserTab[];
}

export const workspaceOf = (tab: BrowserTab): WorkspaceId => tab.workspaceId ?? "personal";

function baseTab(id: string, now: number, workspaceId: WorkspaceId): BrowserTab {
  return {
    id,
    title: SEARCH_TITLE,
    url: "",
    query: "",
    mode: "search",
    appView: "search",
    workspaceId,
    isPinned: false,
    isLoading: false,
    isGhostMode: false,
    isPhishingAlert: false,
    isHibernated: false,
    lastActiveAt: now,
    history: ["home"],
    historyIndex: 0,
  };
}

/** A search-mode tab on the search home, the finance view or the maps view. */
export function ownViewTab(
  id: string,
  view: AppView,
  now: number,
  workspaceId: WorkspaceId,
  title?: string,
): BrowserTab {
  const tab = baseTab(id, now, workspaceId);
  if (view === "analytics") {
    return { ...tab, appView: view, title: FINANCE_TITLE, history: ["view:analytics"] };
  }
  if (view === "maps") return { ...tab, appView: view, title: MAPS_TITLE, history: ["view:maps"] };
  return { ...tab, title: title ?? SEARCH_TITLE };
}

/** The fresh tab a workspace gets when it would otherwise be empty. */
function freshTab(id: string, workspaceId: WorkspaceId, now: number, title: string): BrowserTab {
  return workspaceId === "finance"
    ? ownViewTab(id, "analytics", now, workspaceId)
    : ownViewTab(id, "search", now, workspaceId, title);
}

/** The first tab, built from the page address ("q"/"query", "view"). */
export function firstTab(params: URLSearchParams, now: number): BrowserTab {
  const q = (params.get("q") ?? params.get("query") ?? "").trim();
  const view = params.get("view") ?? "";
  if (q) {
    return {
      ...baseTab("tab-1", now, "personal"),
      title: "Search: " + q,
      query: q,
      history: ["search:" + q],
    };
  }
  if (view === "analytics") return ownViewTab("tab-1", "analytics", now, "personal");
  if (view === "maps" || view === "geo" || view === "vellum") {
    return ownViewTab("tab-1", "maps", now, "personal");
  }
  return ownViewTab("tab-1", "search", now, "personal");
}

export function initialTabsState(params: URLSearchParams, now: number): TabsState {
  const tab = firstTab(params, now);
  return { tabs: [tab], activeTabId: tab.id, activeWorkspace: "personal", closedTabs: [] };
}

export function activeTab(state: TabsState): BrowserTab | undefined {
  return state.tabs.find((t) => t.id === state.activeTabId);
}

/** The active workspace's tabs as the strip shows them: pinned first, then in creation order. */
export function visibleTabs(state: TabsState): BrowserTab[] {
  const mine = state.tabs.filter((t) => workspaceOf(t) === state.activeWorkspace);
  return [...mine.filter((t) => t.isPinned), ...mine.filter((t) => !t.isPinned)];
}

export function workspaceCounts(state: TabsState): Record<WorkspaceId, number> {
  const counts: Record<WorkspaceId, number> = { personal: 0, work: 0, finance: 0, research: 0 };
  for (const t of state.tabs) counts[workspaceOf(t)] += 1;
  return counts;
}

export function updateTab(
  state: TabsState,
  id: string,
  patch: Partial<BrowserTab> | ((tab: BrowserTab) => Partial<BrowserTab>),
): TabsState {
  let changed = false;
  const tabs = state.tabs.map((t) => {
    if (t.id !== id) return t;
    changed = true;
    return { ...t, ...(typeof patch === "function" ? patch(t) : patch) };
  });
  return changed ? { ...state, tabs } : state;
}

/** Makes a tab active (and its workspace); it wakes from hibernation. */
export function activateTab(state: TabsState, id: string, now: number): TabsState {
  const tab = state.tabs.find((t) => t.id === id);
  if (!tab) return state;
  const next = updateTab(state, id, { isHibernated: false, lastActiveAt: now });
  return { ...next, activeTabId: id, activeWorkspace: workspaceOf(tab) };
}

/** `base`, or `base-1`, `base-2`... when an open tab has it: two tabs made in one millisecond
 * still get two ids. */
function freeTabId(state: TabsState, base: string): string {
  let id = base;
  for (let i = 1; state.tabs.some((t) => t.id === id); i++) id = `${base}-${i}`;
  return id;
}

function appendAndActivate(state: TabsState, tab: BrowserTab, now: number): TabsState {
  return activateTab({ ...state, tabs: [...state.tabs, tab] }, tab.id, now);
}

export function newTab(state: TabsState, now: number): TabsState {
  const ws = state.activeWorkspace;
  const id = freeTabId(state, "tab-" + now);
  const tab =
    ws === "finance"
      ? ownViewTab(id, "analytics", now, ws)
      : ownViewTab(id, "search", now, ws, "New Tab");
  return appendAndActivate(state, tab, now);
}

export interface CloseResult {
  state: TabsState;
  /** The tab that was closed (its native web view must go), or null when nothing happened. */
  closed: BrowserTab | null;
}

export function closeTab(state: TabsState, id: string, now: number): CloseResult {
  const tab = state.tabs.find((t) => t.id === id);
  if (!tab || tab.isPinned) return { state, closed: null };
  const closedTabs = [tab, ...state.closedTabs].slice(0, CLOSED_STACK_DEPTH);
  const ws = workspaceOf(tab);
  const rest = state.tabs.filter((t) => t.id !== id);
  const sameWorkspace = rest.filter((t) => workspaceOf(t) === ws);
  if (sameWorkspace.length === 0) {
    const fresh = freshTab(freeTabId(state, "tab-" + now), ws, now, SEARCH_TITLE);
    const next = { ...state, tabs: [...rest, fresh], closedTabs };
    return { state: activateTab(next, fresh.id, now), closed: tab };
  }
  let next: TabsState = { ...state, tabs: rest, closedTabs };
  if (state.activeTabId === id) {
    const order = visibleTabs({ ...next, activeWorkspace: ws });
    next = activateTab(next, order[order.length - 1]!.id, now);
  }
  return { state: next, closed: tab };
}

export function reopenClosedTab(state: TabsState, now: number): TabsState {
  const [tab, ...closedTabs] = state.closedTabs;
  if (!tab) return state;
  // A reopened tab must not share an id with one opened since.
  const clash = state.tabs.some((t) => t.id === tab.id);
  const revived = clash ? { ...tab, id: tab.id + "-r" + now } : tab;
  return appendAndActivate({ ...state, closedTabs }, revived, now);
}

function capitalise(s: string): string {
  return s.charAt(0).toUpperCase() + s.slice(1);
}

export function switchWorkspace(state: TabsState, ws: WorkspaceId, now: number): TabsState {
  const target = { ...state, activeWorkspace: ws };
  const order = visibleTabs(target);
  const last = order[order.length - 1];
  if (last) return activateTab(target, last.id, now);
  const id = freeTabId(target, "tab-" + ws + "-" + now);
  return appendAndActivate(target, freshTab(id, ws, now, capitalise(ws) + " Workspace"), now);
}

/** The next (+1) or previous (-1) visible tab, wrapping; nothing with fewer than two tabs. */
export function cycleTab(state: TabsState, step: 1 | -1, now: number): TabsState {
  const order = visibleTabs(state);
  if (order.length < 2) return state;
  const at = order.findIndex((t) => t.id === state.activeTabId);
  const next = order[(at + step + order.length) % order.length]!;
  return activateTab(state, next.id, now);
}

/** Tab n (1..9) of the strip; 9 is always the last one. */
export function jumpToTab(state: TabsState, n: number, now: number): TabsState {
  const order = visibleTabs(state);
  const tab = n === 9 ? order[order.length - 1] : order[n - 1];
  return tab ? activateTab(state, tab.id, now) : state;
}

export function togglePin(state: TabsState, id: string): TabsState {
  return updateTab(state, id, (t) => ({ isPinned: !t.isPinned }));
}

export function webviewTab(id: string, url: string, title: string, now: number): BrowserTab {
  return {
    ...baseTab(id, now, "personal"),
    title,
    url,
    mode: "webview",
    history: [url],
  };
}

/** A new web-view tab in the active workspace (links, launchers, other programs). */
export function openInNewTab(
  state: TabsState,
  url: string,
  title: string,
  now: number,
  background = false,
): TabsState {
  const id = freeTabId(state, "tab-" + now);
  const tab = { ...webviewTab(id, url, title, now), workspaceId: state.activeWorkspace };
  if (background) return { ...state, tabs: [...state.tabs, tab] };
  return appendAndActivate(state, tab, now);
}

/** Replaces every tab with one (the wipe, the duress flow). */
export function replaceAllTabs(state: TabsState, tabs: BrowserTab[]): TabsState {
  const first = tabs[0]!;
  return {
    tabs,
    activeTabId: first.id,
    activeWorkspace: workspaceOf(first),
    closedTabs: [],
  };
}

// ---- Addresses ------------------------------------------------------------------------------

/** The host name of an address, or the whole address when it does not parse. */
export function hostTitle(url: string): string {
  try {
    return new URL(url).hostname || url;
  } catch {
    return url;
  }
}

export type AddressDecision =
  | { kind: "none" }
  | { kind: "duress" }
  | {
      kind: "url";
      url: string;
      removedParams: string[];
      assessment: PhishingAssessment;
      critical: boolean;
    }
  | { kind: "search"; query: string };

/** What Enter in the address field does with its text. */
export function decideAddress(text: string, duressCode: string): AddressDecision {
  const t = text.trim();
  if (!t) return { kind: "none" };
  if (duressCode && t === duressCode) return { kind: "duress" };
  if (isUrlLike(t)) {
    const address = normalizeAddress(t);
    const { cleanUrl, removedParams } = cleanTrackingUrl(address);
    // Rated as typed: the cleaned form has been through the URL parser, which turns a host's
    // look-alike letters into punycode where the rating can no longer see them.
    const assessment = assessPhishing(address);
    return {
      kind: "url",
      url: cleanUrl,
      removedParams,
      assessment,
      critical: assessment.threatLevel === "CRITICAL_PHISHING",
    };
  }
  return { kind: "search", query: t };
}

/** Drops the entries after the current one and appends `entry`. */
function pushHistory(tab: BrowserTab, entry: string): Pick<BrowserTab, "history" | "historyIndex"> {
  const history = [...tab.history.slice(0, tab.historyIndex + 1), entry];
  return { history, historyIndex: history.length - 1 };
}

/** The tab after a typed address: a web-view tab, or the interstitial when critical. */
export function tabOpeningUrl(
  tab: BrowserTab,
  url: string,
  assessment: PhishingAssessment,
  ghost: boolean,
): BrowserTab {
  const critical = assessment.threatLevel === "CRITICAL_PHISHING";
  return {
    ...tab,
    ...pushHistory(tab, url),
    url,
    mode: "webview",
    title: hostTitle(url),
    isLoading: !critical,
    isPhishingAlert: critical,
    phishingAssessment: assessment,
    isGhostMode: ghost,
    isHibernated: false,
  };
}

export function tabSearching(tab: BrowserTab, query: string): BrowserTab {
  return {
    ...tab,
    ...pushHistory(tab, "search:" + query),
    query,
    url: "",
    mode: "search",
    appView: "search",
    title: "Search: " + query,
    isPhishingAlert: false,
    isLoading: false,
  };
}

/** The tab after the navigation bar's "Search", "Finance" or maps button. */
export function tabOnOwnView(tab: BrowserTab, view: AppView): BrowserTab {
  const entry = view === "search" ? "home" : "view:" + view;
  return {
    ...tab,
    ...pushHistory(tab, entry),
    ...ownViewFields(view),
    isGhostMode: false,
    isPhishingAlert: false,
    phishingAssessment: undefined,
  };
}

function ownViewFields(view: AppView): Partial<BrowserTab> {
  const title = view === "analytics" ? FINANCE_TITLE : view === "maps" ? MAPS_TITLE : SEARCH_TITLE;
  return { mode: "search", appView: view, url: "", query: "", title, isLoading: false };
}

/** The tab showing one history entry (Back/Forward). */
export function applyHistoryEntry(tab: BrowserTab, entry: string): BrowserTab {
  if (entry.startsWith("search:")) {
    const query = entry.slice("search:".length);
    return {
      ...tab,
      mode: "search",
      appView: "search",
      query,
      url: "",
      title: "Search: " + query,
      isPhishingAlert: false,
    };
  }
  if (entry === "view:analytics") return { ...tab, ...ownViewFields("analytics") };
  if (entry === "view:maps") return { ...tab, ...ownViewFields("maps") };
  if (entry === "home") return { ...tab, ...ownViewFields("search") };
  return { ...tab, mode: "webview", url: entry, title: entry, query: "", isPhishingAlert: false };
}

/** Moves a tab one entry back (-1) or forward (+1); null at either end. */
export function stepHistory(tab: BrowserTab, step: 1 | -1): BrowserTab | null {
  const index = tab.historyIndex + step;
  const entry = tab.history[index];
  if (entry === undefined) return null;
  return { ...applyHistoryEntry(tab, entry), historyIndex: index };
}

// ---- Hibernation ----------------------------------------------------------------------------

/** Background web-view tabs idle for more than ten minutes lose their native web view. */
export function hibernationScan(
  state: TabsState,
  now: number,
): { state: TabsState; hibernated: string[] } {
  const hibernated: string[] = [];
  const tabs = state.tabs.map((t) => {
    if (
      t.id !== state.activeTabId &&
      t.mode === "webview" &&
      !t.isHibernated &&
      now - t.lastActiveAt > HIBERNATE_AFTER_MS
    ) {
      hibernated.push(t.id);
      return { ...t, isHibernated: true };
    }
    return t;
  });
  return { state: hibernated.length ? { ...state, tabs } : state, hibernated };
}

// ---- Bookmarks ------------------------------------------------------------------------------

export interface Bookmark {
  title: string;
  url: string;
  folder: string;
}

export const BOOKMARK_CAP = 300;
export const BOOKMARK_BAR_SIZE = 14;

/** Adds the address at the front, or removes it when it is already bookmarked. */
export function toggleBookmark(list: Bookmark[], url: string, title: string): Bookmark[] {
  if (list.some((b) => b.url === url)) return list.filter((b) => b.url !== url);
  return [{ title: title || url, url, folder: "Favorites" }, ...list];
}

/**
 * Imported bookmarks join the list after the user's own (which are never pushed out by an
 * import); addresses already there are skipped, and the list stops at BOOKMARK_CAP.
 */
export function mergeBookmarks(list: Bookmark[], imported: readonly Bookmark[]): Bookmark[] {
  const seen = new Set(list.map((b) => b.url));
  const fresh: Bookmark[] = [];
  for (const b of imported) {
    if (!b.url || seen.has(b.url)) continue;
    seen.add(b.url);
    fresh.push({ title: b.title || b.url, url: b.url, folder: b.folder || "Imported" });
  }
  return [...list, ...fresh].slice(0, BOOKMARK_CAP);
}
