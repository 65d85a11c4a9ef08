// The content area: the page's own views for a search-mode tab, and for a web-view tab the
// ghost view, the phishing interstitial, an error card, or the place the native web view
// covers (a sandboxed frame outside the desktop program).
import { useRef, useSyncExternalStore } from "react";
import { loadErrorCard } from "./loadError";
import type { BrowserTab } from "./model";
import { ghostViews, searchViews, type SearchViewContext } from "./plugins";
import { browser, useBrowser } from "./store";
import { usePlacement } from "./usePlacement";

function useRegistry<T>(r: { subscribe: (l: () => void) => () => void; list: () => T }): T {
  return useSyncExternalStore(r.subscribe, r.list, r.list);
}

export function ContentArea({ tab, desktopNative }: { tab: BrowserTab; desktopNative: boolean }) {
  const ref = useRef<HTMLDivElement>(null);
  usePlacement(ref, desktopNative);
  const reader = useBrowser((s) => s.readerTypography);
  // A native tab view lies above everything the page draws: while a floating panel (the dock,
  // in the bottom-right corner) is open, the content area leaves it a column, so that the view
  // is placed beside the panel instead of covering it.
  const besideFloating = useBrowser((s) => s.floating !== null) && tab.mode === "webview";
  return (
    <div
      ref={ref}
      data-testid="content-area"
      className={
        "relative min-h-0 min-w-0 flex-1 overflow-auto bg-background" +
        (reader ? " reader-typography text-lg leading-relaxed" : "") +
        (besideFloating ? " mr-[344px]" : "")
      }
    >
      <TabContent tab={tab} desktopNative={desktopNative} />
    </div>
  );
}

function TabContent({ tab, desktopNative }: { tab: BrowserTab; desktopNative: boolean }) {
  const loadError = useBrowser((s) => s.runtime[tab.id]?.loadError);
  if (tab.mode === "search") return <SearchContent tab={tab} />;
  if (tab.isPhishingAlert) return <PhishingInterstitial tab={tab} />;
  if (tab.isGhostMode) return <GhostContent url={tab.url} />;
  if (loadError) {
    const card = loadErrorCard(loadError.kind);
    return (
      <div className="flex h-full items-center justify-center p-6">
        <div
          role="alert"
          data-testid="load-error"
          data-kind={loadError.kind}
          className="max-w-lg rounded-xl border border-red-500/40 bg-card p-6 text-card-foreground"
        >
          <h2 className="text-lg font-semibold text-red-500">{card.heading}</h2>
          <p className="mt-2 break-all text-sm opacity-80">{loadError.url}</p>
          {card.explanation && <p className="mt-2 text-sm">{card.explanation}</p>}
          {loadError.message && <p className="mt-2 text-sm">{loadError.message}</p>}
          <button
            type="button"
            className="mt-4 rounded-md bg-primary px-4 py-2 text-sm font-medium text-white"
            onClick={() => browser.retryLoad()}
          >
            {card.action}
          </button>
        </div>
      </div>
    );
  }
  if (desktopNative) {
    return (
      <div className="flex h-full items-center justify-center p-6 text-sm opacity-60">
        {"Mounting Native OS WebView Surface for " + tab.url + "..."}
      </div>
    );
  }
  return (
    <div className="flex h-full flex-col">
      <p className="flex items-center gap-3 border-b border-border px-3 py-1 text-xs opacity-80">
        <span>
          {"Web Canvas active for " + tab.url + " (use Standalone App for frame-blocked sites)"}
        </span>
        <a href={tab.url} target="_blank" rel="noopener noreferrer" className="text-primary">
          Direct View
        </a>
      </p>
      <iframe
        key={tab.id}
        title={tab.title}
        src={tab.url}
        className="min-h-0 w-full flex-1 border-0 bg-white"
        allow="autoplay; encrypted-media; microphone; fullscreen; clipboard-write"
        sandbox="allow-scripts allow-same-origin allow-forms allow-popups allow-downloads allow-modals"
        referrerPolicy="no-referrer"
      />
    </div>
  );
}

function SearchContent({ tab }: { tab: BrowserTab }) {
  const views = useRegistry(searchViews);
  const searchRun = useBrowser((s) => s.searchRun);
  const initialResultMode = useBrowser((s) => s.initialResultMode);
  const view = views[views.length - 1];
  if (!view) {
    return (
      <div data-testid="search-fallback" className="p-8 text-center">
        <h1 className="text-2xl font-semibold text-primary">{tab.title}</h1>
        {tab.query && <p className="mt-2 opacity-70">{tab.query}</p>}
      </div>
    );
  }
  const ctx: SearchViewContext = {
    tab,
    query: tab.query,
    appView: tab.appView,
    searchRun,
    initialResultMode,
    executeSearch: (q) => browser.executeSearch(q),
    openSearchHome: () => browser.openOwnView("search"),
    openFinance: () => browser.openOwnView("analytics"),
    openMaps: () => browser.openOwnView("maps"),
    setResultMode: (m) => browser.setResultMode(m),
    openAddress: (url) => browser.openAddress(url),
    openInGhost: (url) => browser.navigateInGhost(url),
    openInNewTab: (url, title) => browser.openInNewTab(url, title),
  };
  return <>{view.render(ctx)}</>;
}

export function GhostContent({
  url,
  placement = "tab",
  onNavigate,
}: {
  url: string;
  placement?: "tab" | "split";
  onNavigate?: (url: string) => void;
}) {
  const views = useRegistry(ghostViews);
  const view = views[views.length - 1];
  if (view) {
    return (
      <>
        {view.render({
          url,
          placement,
          onNavigate: onNavigate ?? ((u) => browser.navigateInGhost(u)),
          onOpenRaw: placement === "tab" ? () => browser.setTabGhost(false) : undefined,
        })}
      </>
    );
  }
  return (
    <div data-testid="ghost-loading" className="flex h-full flex-col items-center justify-center">
      <div className="h-8 w-8 animate-spin rounded-full border-2 border-primary border-t-transparent" />
      <p className="mt-3 text-sm opacity-70">{"Disarming " + url + " in the air-gap..."}</p>
    </div>
  );
}

function PhishingInterstitial({ tab }: { tab: BrowserTab }) {
  const a = tab.phishingAssessment;
  return (
    <div className="flex h-full items-center justify-center overflow-auto p-6">
      <div
        role="alertdialog"
        data-testid="phishing-interstitial"
        className="max-w-2xl rounded-2xl border-2 border-red-600 bg-red-950/90 p-6 text-red-50 shadow-2xl"
      >
        <span className="rounded bg-red-600 px-2 py-0.5 text-xs font-bold tracking-widest">
          TOVREN COUNTERINTELLIGENCE INTERCEPTION
        </span>
        <h2 className="mt-3 text-xl font-black">
          CRITICAL SPEARPHISHING OR DECEPTIVE HOMOGRAPH DETECTED
        </h2>
        <p className="mt-3 text-sm">
          The target destination <code className="break-all font-mono text-red-200">{tab.url}</code>
          {" has been flagged by the Tovren Shield."}
        </p>
        <p className="mt-4 text-sm font-semibold">Identified Threat Vectors:</p>
        <ul className="mt-1 list-disc pl-5 text-sm">
          {(a?.threatVectors ?? []).map((v, i) => (
            <li key={i}>{v}</li>
          ))}
        </ul>
        <div className="mt-5 flex flex-wrap gap-2">
          <button
            type="button"
            className="rounded-md bg-red-600 px-3 py-2 text-sm font-semibold"
            onClick={() => browser.destroyPhishingTab()}
          >
            Destroy Tab & Zeroize RAM
          </button>
          <button
            type="button"
            className="rounded-md bg-emerald-700 px-3 py-2 text-sm font-semibold"
            onClick={() => browser.setTabGhost(true)}
          >
            Inspect Disarmed in Ghost Air-Gap
          </button>
          <button
            type="button"
            className="rounded-md border border-red-300/50 px-3 py-2 text-sm"
            onClick={() => browser.setTabGhost(false)}
          >
            Proceed Raw Anyway
          </button>
        </div>
      </div>
    </div>
  );
}
