// The chrome around the content area on desktops and tablets: workspaces and tab strip, the
// navigation bar with the address field, the bookmark bar, and the bars a web-view tab gets
// (its own address bar, find, permission prompts).
import { useRef, useSyncExternalStore, type ReactNode } from "react";
import { isNativeShell, type PermissionRequestEvent } from "../../bridge";
import { Icon } from "../../components/icons/Icon";
import { isUrlLike } from "../../lib/address";
import {
  BOOKMARK_BAR_SIZE,
  visibleTabs,
  workspaceCounts,
  WORKSPACES,
  type BrowserTab,
} from "./model";
import { overlays } from "./plugins";
import { siteShieldLabel } from "./siteShield";
import { browser, useBrowser } from "./store";
import { zoomLabel } from "./zoom";

export const ADDRESS_INPUT_ID = "tovren-omnibox";

function Btn({
  label,
  onClick,
  children,
  disabled,
  pressed,
  className = "",
  testId,
}: {
  label: string;
  onClick: () => void;
  children: ReactNode;
  disabled?: boolean;
  pressed?: boolean;
  className?: string;
  testId?: string;
}) {
  return (
    <button
      type="button"
      title={label}
      aria-label={label}
      aria-pressed={pressed}
      disabled={disabled}
      data-testid={testId}
      onClick={onClick}
      className={
        "inline-flex h-8 min-w-8 items-center justify-center gap-1 rounded-md px-2 text-sm " +
        "hover:bg-foreground/10 disabled:opacity-30 " +
        (pressed ? "bg-primary/20 text-primary " : "") +
        className
      }
    >
      {children}
    </button>
  );
}

// ---- Tab strip ------------------------------------------------------------------------------

export function TabStrip({ tablet, badge }: { tablet: boolean; badge: string }) {
  const tabsState = useBrowser((s) => s.tabs);
  const telemetry = useBrowser((s) => s.telemetry);
  const tabs = visibleTabs(tabsState);
  const counts = workspaceCounts(tabsState);
  const hibernated = tabsState.tabs.filter((t) => t.isHibernated).length;
  return (
    <div className="flex items-center gap-2 border-b border-border bg-card px-2 py-1 text-card-foreground">
      <div role="tablist" aria-label="Workspaces" className="flex shrink-0 gap-1">
        {WORKSPACES.map((w) => (
          <button
            key={w.id}
            type="button"
            role="tab"
            aria-selected={tabsState.activeWorkspace === w.id}
            data-testid={"workspace-" + w.id}
            onClick={() => browser.switchWorkspace(w.id)}
            className={
              "flex items-center gap-1 rounded-md px-2 py-1 text-xs " +
              (tabsState.activeWorkspace === w.id ? "bg-foreground/10 font-semibold" : "opacity-70")
            }
          >
            <span className={"h-2 w-2 rounded-full " + w.color} />
            {w.label}
            {counts[w.id] > 0 && <span className="opacity-70">{counts[w.id]}</span>}
          </button>
        ))}
      </div>
      <div role="tablist" aria-label="Tabs" className="flex min-w-0 flex-1 gap-1 overflow-x-auto">
        {tabs.map((t) => (
          <TabButton
            key={t.id}
            tab={t}
            active={t.id === tabsState.activeTabId}
            alwaysClose={tablet}
          />
        ))}
        <Btn
          label="Open New Tab (Alt+T / Ctrl+T)"
          onClick={() => browser.newTab()}
          testId="new-tab"
        >
          +
        </Btn>
        {tabsState.closedTabs.length > 0 && (
          <Btn
            label="Reopen Closed Tab (Alt+Shift+T / Ctrl+Shift+T)"
            onClick={() => browser.reopenClosedTab()}
          >
            ↺
          </Btn>
        )}
      </div>
      <StatusIsland memoryMb={telemetry?.memoryMb} hibernated={hibernated} badge={badge} />
    </div>
  );
}

function TabButton({
  tab,
  active,
  alwaysClose,
}: {
  tab: BrowserTab;
  active: boolean;
  alwaysClose: boolean;
}) {
  const progress = useBrowser((s) => s.runtime[tab.id]?.progress);
  return (
    <div
      role="tab"
      aria-selected={active}
      data-testid="tab"
      data-tab-id={tab.id}
      onClick={() => browser.activate(tab.id)}
      className={
        "group relative flex max-w-52 min-w-24 cursor-pointer items-center gap-1 rounded-t-md px-2 py-1 text-xs " +
        (active ? "bg-background font-medium" : "opacity-75 hover:bg-foreground/5")
      }
    >
      {tab.isLoading && (
        <span
          data-testid="tab-spinner"
          className="h-3 w-3 shrink-0 animate-spin rounded-full border border-primary border-t-transparent"
        />
      )}
      {tab.isPinned && (
        <span aria-label="Pinned">
          <Icon name="pin" size={12} filled />
        </span>
      )}
      {tab.isGhostMode && tab.mode === "webview" && (
        <span aria-label="Ghost">
          <Icon name="ghost" size={12} />
        </span>
      )}
      <span className="truncate" data-testid="tab-title">
        {tab.title}
      </span>
      {!tab.isPinned && (
        <button
          type="button"
          aria-label="Close Tab (Alt+W)"
          title="Close Tab (Alt+W)"
          onClick={(e) => {
            e.stopPropagation();
            browser.closeTab(tab.id);
          }}
          className={
            "ml-auto rounded px-1 hover:bg-foreground/20 " +
            (alwaysClose || active ? "" : "opacity-0 group-hover:opacity-100")
          }
        >
          ×
        </button>
      )}
      {tab.isLoading && typeof progress === "number" && progress > 0 && progress < 1 && (
        <span
          className="absolute bottom-0 left-0 h-0.5 bg-primary"
          style={{ width: `${Math.round(progress * 100)}%` }}
        />
      )}
    </div>
  );
}

function StatusIsland({
  memoryMb,
  hibernated,
  badge,
}: {
  memoryMb?: number;
  hibernated: number;
  badge: string;
}) {
  return (
    <div className="flex shrink-0 items-center gap-2 text-xs">
      <span data-testid="edition-badge" className="font-semibold text-primary">
        {badge}
      </span>
      {typeof memoryMb === "number" && (
        <span data-testid="memory-badge" className="rounded bg-foreground/10 px-2 py-0.5">
          {Math.round(memoryMb) + " MB"}
        </span>
      )}
      {hibernated > 0 && (
        <span title="Hibernated tabs" className="rounded bg-foreground/10 px-2 py-0.5">
          {"zZ " + hibernated}
        </span>
      )}
      <Btn label="Command Palette (Ctrl+K)" onClick={() => browser.setPalette(true)}>
        ⌘K
      </Btn>
    </div>
  );
}

// ---- Navigation bar -------------------------------------------------------------------------

export function NavBar() {
  const tab = useBrowser((s) => s.tabs.tabs.find((t) => t.id === s.tabs.activeTabId));
  const address = useBrowser((s) => s.address);
  const ghostDefault = useBrowser((s) => s.ghostDefault);
  const bookmarks = useBrowser((s) => s.bookmarks);
  const credentials = useBrowser((s) => s.credentials);
  const split = useBrowser((s) => s.split.open);
  const sidePanel = useBrowser((s) => s.sidePanel.open);
  const fullscreen = useBrowser((s) => s.fullscreen);
  const installAvailable = useBrowser((s) => s.installAvailable);
  const runtime = useBrowser((s) => (tab ? s.runtime[tab.id] : undefined));
  const registered = useSyncExternalStore(overlays.subscribe, overlays.list, overlays.list);
  const inputRef = useRef<HTMLInputElement>(null);
  if (!tab) return null;

  const isWeb = tab.mode === "webview" && Boolean(tab.url);
  const bookmarked = isWeb && bookmarks.some((b) => b.url === tab.url);
  const canBack = tab.historyIndex > 0 || Boolean(runtime?.canGoBack);
  const canForward = tab.historyIndex < tab.history.length - 1 || Boolean(runtime?.canGoForward);
  const credential = isWeb ? matchingCredential(credentials, tab.url) : undefined;
  const toolbar = registered
    .filter((o) => o.toolbarLabel)
    .sort((a, b) => (a.order ?? 100) - (b.order ?? 100));

  return (
    <div className="flex flex-wrap items-center gap-1 border-b border-border bg-card px-2 py-1 text-card-foreground">
      <Btn label="Go Back" onClick={() => browser.goBack()} disabled={!canBack} testId="go-back">
        <Icon name="back" />
      </Btn>
      <Btn
        label="Go Forward"
        onClick={() => browser.goForward()}
        disabled={!canForward}
        testId="go-forward"
      >
        <Icon name="forward" />
      </Btn>
      {isWeb && !tab.isGhostMode && tab.isLoading ? (
        <Btn label="Stop Loading" onClick={() => browser.stop()}>
          <Icon name="stop" />
        </Btn>
      ) : (
        <Btn label="Reload Active View" onClick={() => browser.reload()}>
          <Icon name="reload" />
        </Btn>
      )}
      <Btn label="Search" onClick={() => browser.openOwnView("search")}>
        <Icon name="search" />
      </Btn>
      <Btn label="Finance" onClick={() => browser.openOwnView("analytics")}>
        <Icon name="finance" />
      </Btn>
      <Btn label="Maps" onClick={() => browser.openOwnView("maps")}>
        <Icon name="map" />
      </Btn>
      <form
        className="relative flex min-w-48 flex-1 items-center"
        onSubmit={(e) => {
          e.preventDefault();
          browser.submitAddress(inputRef.current?.value ?? address);
        }}
      >
        <input
          ref={inputRef}
          id={ADDRESS_INPUT_ID}
          data-testid="omnibox"
          aria-label="Address"
          value={address}
          onChange={(e) => browser.setAddress(e.target.value)}
          placeholder="Search Tovren or enter any URL (Ctrl+L to focus)..."
          autoComplete="off"
          spellCheck={false}
          className="h-8 w-full rounded-full border border-border bg-background px-4 pr-24 text-sm outline-none focus:border-primary"
        />
        {credential ? (
          <button
            type="button"
            title={"1-Click Vault Autofill (" + credential.username + ")"}
            onClick={() => browser.autofill(credential)}
            className="absolute right-2 rounded-full bg-primary px-2 py-0.5 text-xs text-white"
          >
            Autofill
          </button>
        ) : (
          isUrlLike(address) && (
            <span className="pointer-events-none absolute right-3 text-xs font-semibold text-primary">
              OPEN ⏎
            </span>
          )
        )}
      </form>
      <Btn
        label="Secret #2: Air-Gap Ghost Protocol (Remote Zero-JS Disarm & IP Cloak)"
        onClick={() => browser.toggleGhostDefault()}
        pressed={ghostDefault}
        testId="ghost-toggle"
      >
        {ghostDefault ? "Ghost Air-Gap" : "Ghost Off"}
      </Btn>
      {isWeb && (
        <Btn
          label={bookmarked ? "Remove Bookmark" : "Bookmark This Page"}
          onClick={() => browser.toggleBookmark()}
          pressed={bookmarked}
          testId="bookmark-toggle"
        >
          <Icon name="star" filled={bookmarked} />
        </Btn>
      )}
      <Btn
        label={tab.isPinned ? "Unpin Tab" : "Pin Tab"}
        onClick={() => browser.togglePin()}
        pressed={tab.isPinned}
      >
        <Icon name="pin" filled={tab.isPinned} />
      </Btn>
      <Btn
        label="Toggle Side-by-Side Split Tabs"
        onClick={() => browser.toggleSplit()}
        pressed={split}
      >
        <Icon name="split" />
      </Btn>
      <Btn
        label={fullscreen ? "Exit Fullscreen" : "Fullscreen Webview"}
        onClick={() => browser.toggleFullscreen()}
        pressed={fullscreen}
      >
        <Icon name="fullscreen" />
      </Btn>
      <Btn
        label="AI Sidecar & Hermes SKILL.md Agent"
        onClick={() => browser.toggleSidePanel()}
        pressed={sidePanel}
        testId="sidepanel-toggle"
      >
        <Icon name="sparkle" />
      </Btn>
      {toolbar.map((o) => (
        <Btn
          key={o.id}
          label={o.title}
          onClick={() => browser.setOverlay({ id: o.id, params: null })}
          testId={"toolbar-" + o.id}
        >
          {o.toolbarLabel}
        </Btn>
      ))}
      <DownloadsIndicator />
      <Btn
        label="Emergency Zeroize Memory"
        onClick={() => void browser.emergencyWipe()}
        className="text-red-500"
        testId="emergency-wipe"
      >
        <Icon name="wipe" />
      </Btn>
      {installAvailable && (
        <Btn label="Install App" onClick={() => void browser.promptInstall()}>
          Install App
        </Btn>
      )}
    </div>
  );
}

function matchingCredential<T extends { domain: string; username: string }>(
  list: T[],
  url: string,
): T | undefined {
  let host: string;
  try {
    host = new URL(url).hostname.toLowerCase().replace(/^www\./, "");
  } catch {
    return undefined;
  }
  return list.find((c) => {
    const d = c.domain.toLowerCase();
    return d === host || host.endsWith("." + d) || d.endsWith("." + host);
  });
}

function DownloadsIndicator() {
  const downloads = useBrowser((s) => s.downloads);
  if (downloads.length === 0) return null;
  const running = downloads.filter((d) => d.state === "running");
  const received = running.reduce((n, d) => n + d.receivedBytes, 0);
  const total = running.reduce((n, d) => n + d.totalBytes, 0);
  const pct = total > 0 ? Math.round((received / total) * 100) : null;
  return (
    <Btn
      label="Downloads"
      onClick={() => browser.setOverlay({ id: "downloads", params: null })}
      testId="downloads-indicator"
    >
      <Icon name="download" />
      {running.length > 0 && <span className="text-xs">{pct === null ? "…" : pct + "%"}</span>}
    </Btn>
  );
}

// ---- Bars -----------------------------------------------------------------------------------

export function BookmarkBar() {
  const bookmarks = useBrowser((s) => s.bookmarks);
  if (bookmarks.length === 0) return null;
  return (
    <nav
      aria-label="Bookmarks"
      className="flex gap-1 overflow-x-auto border-b border-border bg-card px-2 py-0.5 text-xs text-card-foreground"
    >
      {bookmarks.slice(0, BOOKMARK_BAR_SIZE).map((b) => (
        <button
          key={b.url}
          type="button"
          title={b.url}
          onClick={() => browser.navigateInGhost(b.url)}
          className="max-w-40 truncate rounded px-2 py-0.5 hover:bg-foreground/10"
        >
          {b.title || b.url}
        </button>
      ))}
    </nav>
  );
}

/** The bar above a web-view tab. */
export function WebviewBar({ tab }: { tab: BrowserTab }) {
  const native = isNativeShell();
  const zoom = useBrowser((s) => s.zoom[tab.id] ?? 1);
  const label = tab.isGhostMode
    ? "AIR-GAP GHOST SANDBOX:"
    : native
      ? "NATIVE INCOGNITO OS WEBVIEW:"
      : "SECURE CHANNEL:";
  const badge = tab.isGhostMode
    ? "Zero-JS • IP Cloaked"
    : native
      ? "RAM Incognito + FARPO"
      : "AMTD Protected";
  return (
    <div className="flex items-center gap-2 border-b border-border bg-background px-3 py-1 text-xs">
      <span className="font-semibold text-primary">{label}</span>
      <span className="min-w-0 flex-1 truncate font-mono opacity-80" data-testid="webview-url">
        {tab.url}
      </span>
      <button
        type="button"
        className="rounded border border-border px-2 py-0.5"
        onClick={() => browser.setTabGhost(!tab.isGhostMode)}
      >
        {tab.isGhostMode ? "Air-Gap ON (Switch to Raw)" : "Enable Air-Gap Ghost"}
      </button>
      <button
        type="button"
        className="rounded border border-border px-2 py-0.5"
        onClick={() => void browser.scanPage()}
      >
        ⚡ Scan Page
      </button>
      {zoom !== 1 && (
        <button
          type="button"
          data-testid="zoom-level"
          title="Reset zoom (Ctrl+0)"
          className="rounded border border-border px-2 py-0.5 font-mono"
          onClick={() => browser.zoom(0)}
        >
          {zoomLabel(zoom)}
        </button>
      )}
      {native && !tab.isGhostMode && <SiteShieldSwitch tabId={tab.id} />}
      <span className="rounded bg-primary/15 px-2 py-0.5 text-primary">{badge}</span>
      <a href={tab.url} target="_blank" rel="noopener noreferrer" className="text-primary">
        Popout
      </a>
    </div>
  );
}

/** The shield's switch for the site the tab shows (once the native side has named it). */
function SiteShieldSwitch({ tabId }: { tabId: string }) {
  const site = useBrowser((s) => s.runtime[tabId]?.site ?? "");
  const off = useBrowser((s) => s.shieldOffSites.includes(site));
  if (!site) return null;
  const label = siteShieldLabel(site, !off);
  return (
    <button
      type="button"
      role="switch"
      aria-checked={!off}
      title={
        off ? "Turn the shield back on and reload" : "Turn the shield off for this site and reload"
      }
      data-testid="site-shield-switch"
      className={
        "rounded border px-2 py-0.5 " +
        (off ? "border-red-500/60 text-red-500" : "border-border text-emerald-500")
      }
      onClick={() => void browser.setSiteShield(site, off)}
    >
      {label}
    </button>
  );
}

export function FindBar({ tabId }: { tabId: string }) {
  const find = useBrowser((s) => s.find);
  if (!find.open) return null;
  return (
    <div
      data-testid="find-bar"
      data-tab-id={tabId}
      className="flex items-center gap-2 border-b border-border bg-card px-3 py-1 text-xs"
    >
      <input
        autoFocus
        aria-label="Find in page"
        placeholder="Find in page..."
        value={find.text}
        onChange={(e) => void browser.find(e.target.value)}
        onKeyDown={(e) => {
          if (e.key === "Enter") void browser.find(find.text, e.shiftKey);
          if (e.key === "Escape") {
            e.stopPropagation();
            browser.closeFind();
          }
        }}
        className="h-7 w-64 rounded border border-border bg-background px-2"
      />
      <span data-testid="find-count">
        {find.text ? find.matches + (find.matches === 1 ? " match" : " matches") : ""}
      </span>
      <Btn label="Previous match" onClick={() => void browser.find(find.text, true)}>
        ↑
      </Btn>
      <Btn label="Next match" onClick={() => void browser.find(find.text, false)}>
        ↓
      </Btn>
      <Btn label="Close find bar" onClick={() => browser.closeFind()}>
        ×
      </Btn>
    </div>
  );
}

const PERMISSION_TEXT: Record<string, string> = {
  geolocation: "know your location",
  notifications: "show notifications",
  camera: "use your camera",
  microphone: "use your microphone",
  "camera-microphone": "use your camera and microphone",
  screen: "share your screen",
  clipboard: "read your clipboard",
  "pointer-lock": "lock the mouse pointer",
  "media-keys": "use media keys",
  "device-info": "see your media devices",
  "storage-access": "use its cookies here",
};

export function PermissionBar({ requests }: { requests: PermissionRequestEvent[] }) {
  const p = requests[0];
  if (!p) return null;
  return (
    <div
      role="alert"
      data-testid="permission-prompt"
      className="flex items-center gap-3 border-b border-amber-500/40 bg-amber-500/10 px-3 py-1.5 text-sm"
    >
      <span className="min-w-0 flex-1">
        <strong>{p.origin}</strong>
        {" wants to " + (PERMISSION_TEXT[p.kind] ?? "use a device permission") + "."}
      </span>
      <button
        type="button"
        className="rounded bg-primary px-3 py-1 text-xs text-white"
        onClick={() => browser.answerPermission(p.id, true)}
      >
        Allow once
      </button>
      <button
        type="button"
        className="rounded border border-border px-3 py-1 text-xs"
        onClick={() => browser.answerPermission(p.id, false)}
      >
        Deny
      </button>
    </div>
  );
}
