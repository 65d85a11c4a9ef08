// Where other features plug into the browser page without editing it: overlays (dialogs and
// full-window panels opened from the toolbar, the palette and shortcuts), the views drawn in a
// tab's content area (search home and results, the ghost view) and the side panel.
//
// A feature registers from its own `plugin.ts` (or `plugin.tsx`), which the browser entry pages
// load; registering again under the same id replaces the earlier entry.
import type { ReactNode } from "react";
import type { AppView, BrowserTab } from "./model";

type Listener = () => void;

/** A small keyed registry whose changes components can follow. */
class Registry<T extends { id: string }> {
  private entries: T[] = [];
  private listeners = new Set<Listener>();

  register(entry: T): () => void {
    this.entries = [...this.entries.filter((e) => e.id !== entry.id), entry];
    this.emit();
    return () => {
      if (!this.entries.includes(entry)) return;
      this.entries = this.entries.filter((e) => e !== entry);
      this.emit();
    };
  }

  get(id: string): T | undefined {
    return this.entries.find((e) => e.id === id);
  }

  list = (): readonly T[] => this.entries;

  subscribe = (listener: Listener): (() => void) => {
    this.listeners.add(listener);
    return () => {
      this.listeners.delete(listener);
    };
  };

  private emit() {
    for (const l of this.listeners) l();
  }
}

// ---- Overlays -------------------------------------------------------------------------------

/** What an overlay's render function receives. */
export interface OverlayContext {
  /** Closes this overlay; the tab's web view is placed again. */
  close: () => void;
  /** Whatever the opener passed to `openOverlay(id, params)` (for example a studio tab). */
  params: unknown;
}

export interface OverlayDefinition {
  /** Well-known ids the page itself opens: see browser-api notes (shield, vault, import, …). */
  id: string;
  /** Dialog title and the palette's and toolbar's label. */
  title: string;
  render: (ctx: OverlayContext) => ReactNode;
  /** One line under the title in the command palette. */
  subtitle?: string;
  /** Shortcut shown in the palette (display only; the page's own shortcuts are fixed). */
  shortcut?: string;
  /** Listed in the command palette (default true). */
  inPalette?: boolean;
  /**
   * Gets a toolbar button with this short label or icon (an SVG or plain text: the desktop
   * has no emoji font, emoji show as empty boxes there).
   */
  toolbarLabel?: ReactNode;
  /**
   * "dialog" (default): a centred card with the title and a close button drawn by the page.
   * "bare": the render function draws everything over the whole window.
   * "floating": a small panel the render function places in a corner; it is not an overlay in
   * the hiding sense (the tab's web view stays), stays open beside dialogs, and opening it
   * again closes it.
   */
  frame?: "dialog" | "bare" | "floating";
  /** Order in the palette and toolbar (lower first; default 100). */
  order?: number;
}

export const overlays = new Registry<OverlayDefinition>();

/** Registers a dialog or panel the page can open; returns the function that removes it. */
export function registerOverlay(def: OverlayDefinition): () => void {
  return overlays.register(def);
}

// ---- Content views --------------------------------------------------------------------------

/** What the search feature draws in a search-mode tab. */
export interface SearchViewContext {
  tab: BrowserTab;
  /** The tab's search text ("" on the search home and the own views). */
  query: string;
  /** Which own view: "search" (home or results), "analytics" (finance) or "maps". */
  appView: AppView;
  /**
   * Grows every time the page asks for the current query to be run (Enter in the address
   * field, the palette, activating a tab with a query, Back/Forward onto a search): run the
   * search when it changes.
   */
  searchRun: number;
  /** Result mode asked for by the page address ("tab" parameter) when the page was opened. */
  initialResultMode: string;
  /** Runs a search in this tab (history entry, title, address field). */
  executeSearch: (query: string) => void;
  openSearchHome: () => void;
  openFinance: () => void;
  openMaps: () => void;
  /** Tells the page the shown result mode, so that the window address carries it. */
  setResultMode: (mode: string) => void;
  /** Opens an address the way the address field does (ghost default, phishing rating). */
  openAddress: (url: string) => void;
  /** Opens an address through the ghost view in this tab. */
  openInGhost: (url: string) => void;
  /** Opens a web-view tab (desktop) or a new window (elsewhere). */
  openInNewTab: (url: string, title?: string) => void;
}

/** What the ghost feature draws for a tab in ghost mode (and in the split pane). */
export interface GhostViewContext {
  url: string;
  /** A link followed inside the ghost view. */
  onNavigate: (url: string) => void;
  /** Leave the ghost view and show the page raw (a native web view in the desktop program). */
  onOpenRaw?: () => void;
  /** "tab" for a tab's content area, "split" for the comparison pane. */
  placement: "tab" | "split";
}

export interface ContentViewDefinition<Ctx> {
  id: string;
  render: (ctx: Ctx) => ReactNode;
}

export const searchViews = new Registry<ContentViewDefinition<SearchViewContext>>();
export const ghostViews = new Registry<ContentViewDefinition<GhostViewContext>>();

/** The search home, results, finance and maps views of search-mode tabs. */
export function registerSearchView(render: (ctx: SearchViewContext) => ReactNode): () => void {
  return searchViews.register({ id: "search", render });
}

/** The disarmed view of ghost-mode tabs. */
export function registerGhostView(render: (ctx: GhostViewContext) => ReactNode): () => void {
  return ghostViews.register({ id: "ghost", render });
}

// ---- Side panel -----------------------------------------------------------------------------

export interface SidePanelContext {
  activeTab: BrowserTab | undefined;
  /** The active workspace's tabs, as the strip shows them. */
  visibleTabs: BrowserTab[];
  /** The section asked for when it was opened ("agent", "scan", …), or "". */
  section: string;
  close: () => void;
}

export const sidePanels = new Registry<ContentViewDefinition<SidePanelContext>>();

/** The panel beside the content area (Ctrl+J); it narrows the content area, it is no overlay. */
export function registerSidePanel(render: (ctx: SidePanelContext) => ReactNode): () => void {
  return sidePanels.register({ id: "sidepanel", render });
}

// ---- Address field autofill -----------------------------------------------------------------

/** A saved login offered by the address field's "Autofill" button. */
export interface AutofillCredential {
  id: string;
  domain: string;
  username: string;
  secretPassword: string;
  totpSecret?: string;
}

export const autofillHandlers = new Registry<{
  id: string;
  run: (credential: AutofillCredential, pageUrl: string) => void | Promise<void>;
}>();

/** What the "Autofill" button does (the vault verifies the passkey, copies, shows the code). */
export function registerAutofill(
  run: (credential: AutofillCredential, pageUrl: string) => void | Promise<void>,
): () => void {
  return autofillHandlers.register({ id: "autofill", run });
}
