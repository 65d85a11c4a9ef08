// The browser page: the chrome for the form factor, the content area, the split pane and side
// panel, the overlays, and what runs in the background (native events, telemetry, hibernation,
// keyboard shortcuts).
import { useEffect, useState, useSyncExternalStore } from "react";
import {
  isDesktopNative,
  isNativeShell,
  onDownload,
  onOpenRequest,
  onPermissionRequest,
  onPermissionSettled,
  onTabLoadFailed,
  onTabState,
  useFormFactor,
  type FormFactor,
} from "../../bridge";
import { ContentArea, GhostContent } from "./ContentArea";
import {
  ADDRESS_INPUT_ID,
  BookmarkBar,
  FindBar,
  NavBar,
  PermissionBar,
  TabStrip,
  WebviewBar,
} from "./Chrome";
import { activeTab, visibleTabs } from "./model";
import { CommandPalette, FloatingHost, OverlayHost } from "./Overlays";
import { sidePanels } from "./plugins";
import { shortcutFor, type ShortcutAction } from "./shortcuts";
import { browser, getBrowserState, useBrowser, type DeferredInstallPrompt } from "./store";

const TELEMETRY_MS = 5000;
const HIBERNATION_MS = 30_000;

function isInstalled(): boolean {
  if (isNativeShell()) return true;
  try {
    return window.matchMedia("(display-mode: standalone)").matches;
  } catch {
    return false;
  }
}

function runShortcut(a: ShortcutAction): void {
  const s = getBrowserState();
  switch (a.kind) {
    case "palette":
      return browser.setPalette(!s.palette);
    case "escape":
      if (s.palette) browser.setPalette(false);
      if (s.overlay?.id === "appstore") browser.setOverlay(null);
      if (s.find.open) browser.closeFind();
      return;
    case "focusAddress": {
      const el = document.getElementById(ADDRESS_INPUT_ID) as HTMLInputElement | null;
      el?.focus();
      el?.select();
      return;
    }
    case "sidePanel":
      return browser.toggleSidePanel();
    case "reopenTab":
      return browser.reopenClosedTab();
    case "newTab":
      return browser.newTab();
    case "closeTab":
      return browser.closeTab();
    case "cycleTab":
      return browser.cycleTab(a.step);
    case "workspace":
      return browser.switchWorkspace(a.workspace);
    case "studio":
      return browser.setOverlay({ id: "studio", params: { tab: a.tab } });
    case "find":
      return browser.toggleFind();
    case "dock":
      return browser.setOverlay(s.overlay?.id === "dock" ? null : { id: "dock", params: null });
    case "jump":
      return browser.jumpToTab(a.n);
    case "zoom":
      return browser.zoom(a.step);
  }
}

let started = false;

/**
 * Starts the browser page's store from the window address and listens to the native events.
 * The page's entry calls it before React's first render, so that addresses handed over by the
 * command line reach the store while that render is still being prepared; later calls do
 * nothing.
 */
export function startBrowserPage(): void {
  if (started) return;
  started = true;
  browser.reset(new URLSearchParams(window.location.search));
  onTabState((e) => browser.handleTabState(e));
  onTabLoadFailed((e) => browser.handleLoadFailed(e));
  onDownload((e) => browser.handleDownload(e));
  onPermissionRequest((e) => browser.handlePermissionRequest(e));
  onPermissionSettled((e) => browser.handlePermissionSettled(e));
  // Last: subscribing tells the native side the page is ready for queued addresses.
  onOpenRequest((e) => browser.handleOpenRequest(e));
}

/** Timers, shortcuts and the install prompt, for the page's lifetime. */
function useBackground(): void {
  useEffect(() => {
    const timers: number[] = [];
    if (isNativeShell()) {
      void browser.pollTelemetry();
      timers.push(window.setInterval(() => void browser.pollTelemetry(), TELEMETRY_MS));
    }
    timers.push(window.setInterval(() => browser.hibernate(), HIBERNATION_MS));

    const onKey = (e: KeyboardEvent) => {
      const action = shortcutFor(e, isInstalled());
      if (!action) return;
      e.preventDefault();
      runShortcut(action);
    };
    window.addEventListener("keydown", onKey);

    const onInstall = (e: Event) => {
      e.preventDefault();
      if (!isInstalled()) browser.holdInstallPrompt(e as unknown as DeferredInstallPrompt);
    };
    window.addEventListener("beforeinstallprompt", onInstall);

    return () => {
      for (const t of timers) window.clearInterval(t);
      window.removeEventListener("keydown", onKey);
      window.removeEventListener("beforeinstallprompt", onInstall);
    };
  }, []);
}

function editionBadge(formFactor: FormFactor): string {
  if (isNativeShell()) return "Standalone Native";
  if (formFactor === "iphone") return "iPhone Edition";
  if (formFactor === "ipad") return "iPadOS Cockpit";
  if (formFactor === "android-phone" || formFactor === "android-tablet") return "Android Native";
  return "Web Edition";
}

export function BrowserPage() {
  const formFactor = useFormFactor();
  const native = isNativeShell();
  // The store starts from the page address once, before the first render.
  useState(startBrowserPage);
  useBackground();
  const phone = formFactor === "iphone" || formFactor === "android-phone";
  return (
    <section
      data-testid="browser-page"
      data-form-factor={formFactor}
      data-native-shell={native ? "true" : "false"}
      className="flex h-screen flex-col overflow-hidden"
    >
      {phone ? <PhoneLayout formFactor={formFactor} /> : <BrowserShell formFactor={formFactor} />}
      <OverlayHost />
      <FloatingHost />
      <CommandPalette />
    </section>
  );
}

function SidePanelSlot() {
  const open = useBrowser((s) => s.sidePanel);
  const tabsState = useBrowser((s) => s.tabs);
  const panels = useSyncExternalStore(sidePanels.subscribe, sidePanels.list, sidePanels.list);
  const scan = useBrowser((s) => s.scan);
  const audit = useBrowser((s) => s.audit);
  if (!open.open) return null;
  const panel = panels[panels.length - 1];
  return (
    <aside
      data-testid="side-panel"
      className="flex w-96 shrink-0 flex-col overflow-auto border-l border-border bg-card text-card-foreground"
    >
      {panel ? (
        panel.render({
          activeTab: activeTab(tabsState),
          visibleTabs: visibleTabs(tabsState),
          section: open.section,
          close: () => browser.closeSidePanel(),
        })
      ) : (
        <div className="space-y-3 p-4 text-sm">
          <div className="flex items-center justify-between">
            <h2 className="font-semibold">AI Sidecar</h2>
            <button type="button" aria-label="Close" onClick={() => browser.closeSidePanel()}>
              ×
            </button>
          </div>
          {scan ? (
            <div data-testid="page-scan" className="space-y-1">
              <p>{"Latency: " + scan.latency}</p>
              <p>{scan.readingTime}</p>
              <p>{scan.security}</p>
              <p>{scan.keyEntities.join(" • ")}</p>
              <p className="opacity-80">{scan.summary}</p>
            </div>
          ) : (
            <p className="opacity-60">Scanning…</p>
          )}
          {audit && (
            <p>
              {audit.verdict + " — consensus " + audit.consensusScore + " (" + audit.peerVotes}
              {" peer votes)"}
            </p>
          )}
        </div>
      )}
    </aside>
  );
}

function SplitPane() {
  const split = useBrowser((s) => s.split);
  const [text, setText] = useState("");
  if (!split.open) return null;
  return (
    <div
      data-testid="split-pane"
      className="flex w-1/2 min-w-0 shrink-0 flex-col border-l border-border bg-background"
    >
      <form
        className="flex items-center gap-2 border-b border-border px-2 py-1 text-xs"
        onSubmit={(e) => {
          e.preventDefault();
          browser.setSplitUrl(text);
        }}
      >
        <span className="font-semibold text-primary">SPLIT AIR-GAP:</span>
        <input
          value={text}
          onChange={(e) => setText(e.target.value)}
          placeholder="Enter comparison URL..."
          className="h-7 min-w-0 flex-1 rounded border border-border bg-background px-2"
        />
        <button type="submit" className="rounded bg-primary px-2 py-1 text-white">
          Load
        </button>
      </form>
      <div className="min-h-0 flex-1 overflow-auto">
        <GhostContent
          url={split.url}
          placement="split"
          onNavigate={(u) => browser.setSplitUrl(u)}
        />
      </div>
    </div>
  );
}

export function BrowserShell({ formFactor }: { formFactor: FormFactor }) {
  const tab = useBrowser((s) => s.tabs.tabs.find((t) => t.id === s.tabs.activeTabId));
  const fullscreen = useBrowser((s) => s.fullscreen);
  const permissions = useBrowser((s) => s.permissions);
  const desktopNative = isDesktopNative();
  const tablet = formFactor === "ipad" || formFactor === "android-tablet";
  if (!tab) return null;
  const tabPermissions = permissions.filter((p) => p.tabId === tab.id);
  return (
    <div className={"flex min-h-0 flex-1 flex-col" + (tablet ? " text-base" : "")}>
      {fullscreen ? (
        <div className="flex justify-end border-b border-border bg-card px-2 py-0.5">
          <button
            type="button"
            className="rounded px-2 text-xs"
            onClick={() => browser.toggleFullscreen()}
          >
            Exit Fullscreen
          </button>
        </div>
      ) : (
        <>
          <TabStrip tablet={tablet} badge={editionBadge(formFactor)} />
          <NavBar />
          <BookmarkBar />
        </>
      )}
      {tab.mode === "webview" && !fullscreen && <WebviewBar tab={tab} />}
      {tab.mode === "webview" && <FindBar tabId={tab.id} />}
      <PermissionBar requests={tabPermissions} />
      <div className="flex min-h-0 flex-1">
        <ContentArea tab={tab} desktopNative={desktopNative} />
        <SplitPane />
        <SidePanelSlot />
      </div>
    </div>
  );
}

// ---- Phone layout ---------------------------------------------------------------------------

function PhoneLayout({ formFactor }: { formFactor: FormFactor }) {
  const tab = useBrowser((s) => s.tabs.tabs.find((t) => t.id === s.tabs.activeTabId));
  const tabsState = useBrowser((s) => s.tabs);
  const address = useBrowser((s) => s.address);
  const telemetry = useBrowser((s) => s.telemetry);
  const switcher = useBrowser((s) => s.tabSwitcher);
  const ghostDefault = useBrowser((s) => s.ghostDefault);
  if (!tab) return null;
  const tabs = visibleTabs(tabsState);
  return (
    <div className="flex min-h-0 flex-1 flex-col">
      <header className="flex items-center gap-2 border-b border-border bg-card px-3 py-2 text-xs text-card-foreground">
        <span className="rounded bg-primary/15 px-2 py-0.5 font-semibold text-primary">
          {editionBadge(formFactor)}
        </span>
        {telemetry && <span className="opacity-70">{Math.round(telemetry.memoryMb) + " MB"}</span>}
        <span className="flex-1" />
        <button
          type="button"
          aria-label="Ghost"
          onClick={() => browser.toggleGhostDefault()}
          className="rounded px-2 py-1"
        >
          {ghostDefault ? "Ghost Air-Gap" : "Ghost Off"}
        </button>
        <button
          type="button"
          aria-label="Command Palette"
          onClick={() => browser.setPalette(true)}
          className="rounded px-2 py-1"
        >
          ⌘
        </button>
      </header>
      <div className="flex min-h-0 flex-1">
        <ContentArea tab={tab} desktopNative={false} />
        <SidePanelSlot />
      </div>
      <footer className="flex items-center gap-2 border-t border-border bg-card px-2 py-2 text-card-foreground">
        <button
          type="button"
          aria-label="Go Back"
          disabled={tab.historyIndex === 0}
          onClick={() => browser.goBack()}
          className="h-10 w-10 rounded-full disabled:opacity-30"
        >
          ←
        </button>
        <form
          className="flex min-w-0 flex-1 items-center rounded-full border border-border bg-background"
          onSubmit={(e) => {
            e.preventDefault();
            browser.submitAddress();
          }}
        >
          <input
            id={ADDRESS_INPUT_ID}
            data-testid="omnibox"
            aria-label="Address"
            value={address}
            onChange={(e) => browser.setAddress(e.target.value)}
            placeholder="Search or enter URL..."
            autoComplete="off"
            className="h-10 min-w-0 flex-1 bg-transparent px-4 text-sm outline-none"
          />
          <button
            type="button"
            aria-label="Reload Active View"
            onClick={() => browser.reload()}
            className="px-3"
          >
            ⟳
          </button>
        </form>
        <button
          type="button"
          data-testid="tab-count"
          aria-label={"Open Tabs (" + tabs.length + ")"}
          onClick={() => browser.setTabSwitcher(true)}
          className="h-10 min-w-10 rounded-lg border-2 border-current px-2 text-sm font-bold"
        >
          {tabs.length}
        </button>
        <button
          type="button"
          aria-label="AI Sidecar & Hermes SKILL.md Agent"
          onClick={() => browser.toggleSidePanel()}
          className="h-10 w-10 rounded-full"
        >
          ✦
        </button>
      </footer>
      {switcher && (
        <div className="fixed inset-0 z-40 flex flex-col bg-background" data-testid="tab-switcher">
          <header className="flex items-center justify-between border-b border-border px-4 py-3">
            <h2 className="font-semibold">{"Open Tabs (" + tabs.length + ")"}</h2>
            <button
              type="button"
              onClick={() => browser.setTabSwitcher(false)}
              className="rounded px-3 py-1"
            >
              Done
            </button>
          </header>
          <div className="grid flex-1 auto-rows-min grid-cols-2 gap-3 overflow-auto p-4">
            {tabs.map((t) => (
              <div
                key={t.id}
                className={
                  "relative rounded-xl border p-3 text-sm " +
                  (t.id === tabsState.activeTabId ? "border-primary" : "border-border")
                }
              >
                <button
                  type="button"
                  className="block w-full truncate pr-6 text-left"
                  onClick={() => {
                    browser.activate(t.id);
                    browser.setTabSwitcher(false);
                  }}
                >
                  {t.title}
                </button>
                {!t.isPinned && (
                  <button
                    type="button"
                    aria-label="Close Tab (Alt+W)"
                    className="absolute right-2 top-2"
                    onClick={() => browser.closeTab(t.id)}
                  >
                    ×
                  </button>
                )}
              </div>
            ))}
          </div>
          <footer className="border-t border-border p-3">
            <button
              type="button"
              className="w-full rounded-full bg-primary py-2 text-white"
              onClick={() => {
                browser.newTab();
                browser.setTabSwitcher(false);
              }}
            >
              New Tab
            </button>
          </footer>
        </div>
      )}
    </div>
  );
}
