// The browser page, and what other features use to plug into it:
//
// - `registerOverlay({id, title, render})`: a dialog or full-window panel the page opens from
//   its toolbar, palette and shortcuts (`openOverlay(id, params)` / `closeOverlay()`); while
//   one is open the tab's native web view is hidden, and it is placed again on close.
// - `registerSearchView(render)`: the search home, results, finance and maps views drawn in a
//   search-mode tab; `registerGhostView(render)`: the disarmed view of a ghost-mode tab.
// - `registerSidePanel(render)`: the panel beside the content area.
// - `useBrowser(selector)` / `getBrowserState()` and the actions of `browser`: tabs, bookmarks,
//   credentials, the duress code, the page scan and audit, the wipe and the duress flow;
//   `onSessionWipe(listener)` for a feature to drop what it holds in memory.
//
// Registrations live in each feature's `plugin.ts`/`plugin.tsx`, which the browser entry pages
// load; a feature never needs to edit this one.
export { BrowserPage, startBrowserPage } from "./BrowserPage";
export {
  registerOverlay,
  registerSearchView,
  registerGhostView,
  registerSidePanel,
  registerAutofill,
  type AutofillCredential,
  type OverlayContext,
  type OverlayDefinition,
  type SearchViewContext,
  type GhostViewContext,
  type SidePanelContext,
} from "./plugins";
export {
  browser,
  useBrowser,
  getBrowserState,
  subscribeBrowser,
  onSessionWipe,
  registerCredentialStorage,
  isOverlayShown,
  selectActiveTab,
  type BrowserState,
  type PageScan,
  type DomainAudit,
  type TabRuntime,
} from "./store";
export {
  visibleTabs,
  hostTitle,
  WORKSPACES,
  type BrowserTab,
  type Bookmark,
  type WorkspaceId,
  type AppView,
} from "./model";
export { DEFAULT_DURESS_CODE, KEYS as BROWSER_STORAGE_KEYS, type SavedCredential } from "./storage";

import { browser } from "./store";

/** Opens a registered overlay (closing the palette); `params` reach its render function. */
export function openOverlay(id: string, params: unknown = null): void {
  browser.setOverlay({ id, params });
}

/** Closes whatever overlay is open. */
export function closeOverlay(): void {
  browser.setOverlay(null);
}
