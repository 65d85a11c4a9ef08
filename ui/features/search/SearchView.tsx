// The own views of a search-mode tab: the search home, the results in their ten modes, and the
// finance and maps views; and the query flow that runs a search with spelling correction.
import { useLayoutEffect, useMemo, useRef, useState } from "react";
import { autocorrectQuery } from "./autocorrect";
import { useEmotion } from "./EmotionProvider";
import { EmotionWidget } from "./EmotionWidget";
import { SearchHostProvider, useSearchHost, type SearchHost } from "./host";
import { DictionaryCard, ImagesView, NewsView, VideosView, WebSourcesView } from "./MediaViews";
import { dictionaryApplies, isResultMode, RESULT_MODES, type ResultMode } from "./modes";
import { FinanceTerminal, FinanceView, MapsPanel, MapsView, QuickCards } from "./OwnViews";
import { classifyQueryDomain, DOMAIN_INFO } from "./queryDomain";
import {
  AiOverviewCard,
  AiSummaryBrief,
  Badge,
  EntityDossier,
  InstantCard,
  Perspectives,
  RelatedAndStatistics,
  ResultsList,
} from "./ResultCards";
import { SearchBar } from "./SearchBar";
import { SearchHome } from "./SearchHome";
import { useSearch } from "./SearchProvider";

export interface SearchViewProps {
  /** The tab's search text; "" shows the search home. */
  query: string;
  appView: "search" | "analytics" | "maps";
  /** Grows whenever the page asks for the query to be run. */
  searchRun: number;
  /** Result mode asked for by the page address at load. */
  initialResultMode: string;
  executeSearch: (query: string) => void;
  openSearchHome: () => void;
  openFinance: () => void;
  openMaps: () => void;
  setResultMode: (mode: string) => void;
  openInNewTab: (url: string, title?: string) => void;
}

interface CorrectionState {
  original: string;
  suggested: string;
  overridden: boolean;
}

// The page address's query at load: that search runs without correction. The run counter last
// handled lives as long as the page, so a view mounted again does not repeat a search.
const loadQuery = (() => {
  try {
    const p = new URLSearchParams(window.location.search);
    return (p.get("q") || p.get("query") || "").trim();
  } catch {
    return "";
  }
})();
let handledRun = 0;
let loadRunDone = false;

/** A request of the page to run the tab's query. */
export interface RunRequest {
  searchRun: number;
  query: string;
  appView: string;
}

// The mounted view's handler of run requests.
let earlyRunner: ((r: RunRequest) => void) | null = null;

/**
 * Hands a run request to the mounted view as soon as the page records it, ahead of the page's
 * render: the search starts (and a cached answer is drawn) in the same render as the page's own
 * change. The view still handles the request when it renders, if nothing took it before.
 */
export function requestRun(r: RunRequest): void {
  earlyRunner?.(r);
}

function stopVoiceOver() {
  try {
    // Asking the engine to cancel costs a round trip to the speech service: only when something
    // is speaking or waiting to.
    const synth = window.speechSynthesis;
    if (synth && (synth.speaking || synth.pending)) synth.cancel();
  } catch {
    // no speech synthesis
  }
}

export function SearchView(props: SearchViewProps) {
  const { performSearch } = useSearch();
  const { emotion } = useEmotion();
  const [mode, setModeState] = useState<ResultMode>(() =>
    isResultMode(props.initialResultMode) ? props.initialResultMode : "search-engine",
  );
  const [correction, setCorrection] = useState<CorrectionState | null>(null);
  const skipNext = useRef<string | null>(null);
  const latest = useRef(props);
  latest.current = props;

  function setMode(m: string) {
    if (!isResultMode(m)) return;
    setModeState(m);
    latest.current.setResultMode(m);
  }

  function run(q: string, skipCorrection: boolean) {
    const text = q.trim();
    if (!text) return;
    stopVoiceOver();
    const options = { userContext: { emotion } };
    if (!skipCorrection) {
      const c = autocorrectQuery(text);
      if (c.hasCorrection) {
        setCorrection({ original: text, suggested: c.suggestedQuery, overridden: false });
        void performSearch(c.suggestedQuery, options);
        return;
      }
    }
    setCorrection(null);
    void performSearch(text, options);
  }

  function handleRun(r: RunRequest) {
    if (r.searchRun === handledRun) return;
    handledRun = r.searchRun;
    const q = r.query.trim();
    if (!q || r.appView !== "search") return;
    const onLoad = !loadRunDone && q === loadQuery;
    loadRunDone = true;
    const skip = onLoad || skipNext.current === q;
    skipNext.current = null;
    if (!onLoad) {
      setModeState("search-engine");
      latest.current.setResultMode("search-engine");
    }
    run(q, skip);
  }
  const handler = useRef(handleRun);
  handler.current = handleRun;

  useLayoutEffect(() => {
    const mine = (r: RunRequest) => handler.current(r);
    earlyRunner = mine;
    return () => {
      if (earlyRunner === mine) earlyRunner = null;
    };
  }, []);

  // Run the tab's query whenever the page asks for it (unless the early hand-over took it);
  // before the paint, so that a cached answer shows in the same frame as the page's own change.
  useLayoutEffect(() => {
    handleRun({ searchRun: props.searchRun, query: props.query, appView: props.appView });
    // Only a new run request starts a search.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [props.searchRun]);

  const host = useMemo<SearchHost>(
    () => ({
      search(q, skipCorrection = false) {
        const text = q.trim();
        if (!text) return;
        skipNext.current = skipCorrection ? text : null;
        latest.current.executeSearch(text);
      },
      setMode,
      openHome: () => latest.current.openSearchHome(),
      openFinance: () => latest.current.openFinance(),
      openMaps: () => latest.current.openMaps(),
      openInNewTab: (url, title) => latest.current.openInNewTab(url, title),
    }),
    // setMode only reads refs and state setters.
    [],
  );

  let content;
  if (props.appView === "analytics") content = <FinanceView query={props.query} />;
  else if (props.appView === "maps") content = <MapsView />;
  else if (!props.query.trim()) content = <SearchHome onSearch={(q) => host.search(q)} />;
  else
    content = (
      <ResultsPage
        mode={mode}
        correction={correction}
        onOverride={() => {
          if (!correction) return;
          setCorrection({ ...correction, overridden: true });
          void performSearch(correction.original, { userContext: { emotion } });
        }}
      />
    );
  return <SearchHostProvider value={host}>{content}</SearchHostProvider>;
}

function ResultsPage({
  mode,
  correction,
  onOverride,
}: {
  mode: ResultMode;
  correction: CorrectionState | null;
  onOverride: () => void;
}) {
  const { loading, lastQuery, searchHistory } = useSearch();
  const { emotion } = useEmotion();
  const query = lastQuery;
  const domain = classifyQueryDomain(query);
  const info = DOMAIN_INFO[domain];
  const entityType = searchHistory.find((e) => e.query === query)?.entityType ?? domain;
  const host = useSearchHost();

  return (
    <div
      data-testid="search-results"
      className="mx-auto flex w-full max-w-6xl flex-col gap-4 p-4"
      style={{ ["--domain" as string]: info.color }}
    >
      <div className="flex flex-wrap items-center gap-3">
        <SearchBar initial={query} disabled={loading} onSearch={(q) => host.search(q)} />
        <EmotionWidget />
      </div>
      {loading ? (
        <div data-testid="searching" className="flex flex-col gap-3">
          <p className="font-semibold">Searching Tovren...</p>
          <div className="animate-pulse rounded-2xl border border-border p-4">
            <div className="mb-3 h-6 w-1/3 rounded bg-border" />
            <div className="mb-2 h-4 w-full rounded bg-border/70" />
            <div className="mb-2 h-4 w-5/6 rounded bg-border/70" />
            <div className="h-4 w-2/3 rounded bg-border/70" />
          </div>
        </div>
      ) : (
        <>
          <div className="flex flex-wrap items-center gap-2 text-sm">
            <span className="opacity-70">Recognized Domain:</span>
            <span
              data-testid="domain-chip"
              className="rounded-full px-3 py-0.5 text-xs font-bold"
              style={{ color: info.color, backgroundColor: info.color + "22" }}
            >
              {info.chip + " · " + info.label}
            </span>
            <span className="text-xs opacity-60">
              Google-Style Multi-Engine Consensus · Zero Ads
            </span>
          </div>
          {correction && !correction.overridden && correction.suggested === query && (
            <div
              data-testid="correction-banner"
              className="flex flex-wrap items-center gap-1 rounded-xl border border-amber-500/40 bg-amber-500/10 px-3 py-2 text-sm"
            >
              <span>Showing results for</span>
              <strong>{correction.suggested}</strong>
              <span>. Search instead for</span>
              <button type="button" className="text-primary underline" onClick={onOverride}>
                {correction.original}
              </button>
              <Badge className="bg-amber-500/20 text-amber-700 dark:text-amber-300">
                Auto-Corrected
              </Badge>
            </div>
          )}
          {emotion && (
            <p className="text-xs opacity-70">{"Searching with " + emotion + " context"}</p>
          )}
          <div
            role="tablist"
            aria-label="Search Result Modes"
            className="flex flex-wrap gap-1 border-b border-border"
          >
            {RESULT_MODES.map((m) => (
              <button
                key={m.id}
                type="button"
                role="tab"
                aria-selected={mode === m.id}
                data-mode={m.id}
                className={`rounded-t-lg px-3 py-1.5 text-sm ${mode === m.id ? "border-b-2 font-semibold" : "opacity-70"}`}
                style={mode === m.id ? { borderColor: info.color } : undefined}
                onClick={() => host.setMode(m.id)}
              >
                {m.label}
              </button>
            ))}
          </div>
          <ModeContent mode={mode} query={query} entityType={entityType} emotion={emotion} />
        </>
      )}
    </div>
  );
}

function ModeContent({
  mode,
  query,
  entityType,
  emotion,
}: {
  mode: ResultMode;
  query: string;
  entityType: string;
  emotion: string;
}) {
  const { searchResults } = useSearch();
  switch (mode) {
    case "search-engine":
      return (
        <div className="flex flex-col gap-4">
          <InstantCard query={query} />
          <AiOverviewCard query={query} results={searchResults} />
          <EntityDossier query={query} type={entityType} />
          <ResultsList results={searchResults} />
          <RelatedAndStatistics query={query} type={entityType} results={searchResults} />
          <Perspectives query={query} type={entityType} emotion={emotion} />
        </div>
      );
    case "universal-find":
      return (
        <div className="flex flex-col gap-4">
          <InstantCard query={query} />
          <QuickCards />
          {dictionaryApplies(query) && <DictionaryCard query={query} />}
          <AiOverviewCard query={query} results={searchResults} />
          <ResultsList results={searchResults} />
        </div>
      );
    case "ai-summary":
      return <AiSummaryBrief query={query} />;
    case "dictionary":
      return <DictionaryCard query={query} forced />;
    case "analytics":
      return <FinanceTerminal query={query} />;
    case "maps":
      return <MapsPanel query={query} />;
    case "images":
      return <ImagesView query={query} />;
    case "videos":
      return <VideosView query={query} />;
    case "news":
      return <NewsView query={query} />;
    case "web-sources":
      return <WebSourcesView query={query} />;
  }
}
