// The cards of the search modes: results list, instant calculation, AI overview, entity dossier
// and the AI summary brief.
import { useEffect, useMemo, useState } from "react";
import { speakText } from "../../bridge/media";
import type { AiOverview } from "../../bridge/types";
import type { EntityProfile } from "./entityProfile";
import { OutLink, useSearchHost } from "./host";
import { instantAnswer } from "./instantAnswer";
import { displayAddress, engineChipLabel, engineTint } from "./modes";
import type { ShownResult } from "./normalize";
import { searchServices } from "./services";
import { useSearch } from "./SearchProvider";
import { askOverview } from "./overviewLookup";
import { createAnswerCache, usePaintedSince, useQueryData } from "./useQueryData";

const text = (v: unknown): string => (typeof v === "string" ? v : "");
const texts = (v: unknown): string[] =>
  Array.isArray(v) ? v.filter((x): x is string => typeof x === "string") : [];

export function Card({
  children,
  className = "",
  testId,
}: {
  children: React.ReactNode;
  className?: string;
  testId?: string;
}) {
  return (
    <section
      data-testid={testId}
      className={`rounded-2xl border border-border bg-card p-4 text-card-foreground ${className}`}
    >
      {children}
    </section>
  );
}

export function Badge({
  children,
  className = "",
}: {
  children: React.ReactNode;
  className?: string;
}) {
  return (
    <span
      className={`inline-flex items-center rounded-full px-2 py-0.5 text-[11px] font-semibold ${className || "bg-emerald-500/15 text-emerald-600 dark:text-emerald-300"}`}
    >
      {children}
    </span>
  );
}

// ---- instant calculation ----------------------------------------------------------------------

export function InstantCard({ query }: { query: string }) {
  const answer = instantAnswer(query);
  if (!answer) return null;
  return (
    <Card testId="instant-card">
      <p className="text-sm opacity-70">{answer.expression + " ="}</p>
      <p className="text-3xl font-bold">{answer.result}</p>
      <Badge>✓ Instant Calculation Verified</Badge>
    </Card>
  );
}

// ---- results list -----------------------------------------------------------------------------

function Favicon({ host, load }: { host: string; load: boolean }) {
  const [failed, setFailed] = useState(false);
  if (failed || !host) return null;
  // Until the list's first frame is painted, an empty box of the icon's size holds its place.
  if (!load) return <span aria-hidden="true" className="inline-block h-4 w-4" />;
  return (
    <img
      src={searchServices().favicon + encodeURIComponent(host) + ".ico"}
      alt=""
      width={16}
      height={16}
      loading="lazy"
      referrerPolicy="no-referrer"
      onError={() => setFailed(true)}
    />
  );
}

export function ResultsList({ results }: { results: readonly ShownResult[] }) {
  // The chosen engine belongs to the list it was chosen on: a new list shows all sources.
  const [chosen, setChosen] = useState<{ on: readonly ShownResult[]; engine: string } | null>(null);
  const filter = chosen?.on === results ? chosen.engine : null;
  const setFilter = (engine: string | null) =>
    setChosen(engine === null ? null : { on: results, engine });
  const engines = useMemo(() => {
    const seen: string[] = [];
    for (const r of results) if (!seen.includes(r.engine)) seen.push(r.engine);
    return seen;
  }, [results]);
  const shown = filter === null ? results : results.filter((r) => r.engine === filter);
  // The site icons' requests start after the list is on screen.
  const icons = usePaintedSince(results);
  const chip = (active: boolean) =>
    `rounded-full border px-3 py-1 text-xs ${active ? "border-primary bg-primary/15 text-primary" : "border-border"}`;
  return (
    <div data-testid="results-list" className="flex flex-col gap-3">
      <div className="flex flex-wrap gap-2" role="group" aria-label="Filter by engine">
        <button type="button" className={chip(filter === null)} onClick={() => setFilter(null)}>
          All Sources ({results.length})
        </button>
        {engines.map((e) => (
          <button key={e} type="button" className={chip(filter === e)} onClick={() => setFilter(e)}>
            {engineChipLabel(e)}
          </button>
        ))}
      </div>
      <p className="text-xs opacity-70">{"Showing " + shown.length + " consensus sources"}</p>
      <ol className="flex flex-col gap-3">
        {shown.map((r, i) => {
          const { host, path } = displayAddress(r.url);
          // A row stays from one list to the next with what it draws in place (border, badges),
          // so that the frame showing a new list only draws what changed; the title is made
          // anew for its result.
          return (
            <li key={i} data-testid="result" className="rounded-xl border border-border p-3">
              <div className="flex flex-wrap items-center gap-2 text-xs">
                <Favicon key={host} host={host} load={icons} />
                <span className="opacity-80">{host}</span>
                <span className="opacity-50">›</span>
                <span className="max-w-[16rem] truncate opacity-60">{path}</span>
                <Badge className={engineTint(r.engine)}>{r.engine}</Badge>
                <span className="font-semibold text-emerald-600">{r.constitutionalScore}%</span>
              </div>
              <OutLink
                key={r.id + r.url}
                href={r.url}
                title={r.title}
                className="mt-1 block text-lg font-semibold text-primary hover:underline"
              >
                {r.title}
              </OutLink>
              <p className="text-sm opacity-80">{r.description}</p>
              <div className="mt-1 flex flex-wrap gap-1">
                {r.isEducational && <Badge>Educational</Badge>}
                {r.isOfficial && <Badge>Verified Primary</Badge>}
                <Badge className="bg-neutral-500/10 opacity-80">
                  100% Ad-Free • Clean Provenance
                </Badge>
              </div>
            </li>
          );
        })}
      </ol>
    </div>
  );
}

// ---- AI overview ------------------------------------------------------------------------------

function overviewCopyText(query: string, o: AiOverview): string {
  const points = texts(o.keyPoints);
  return [
    "AI Overview: " + query,
    "",
    text(o.directAnswer),
    "",
    "Key Takeaways:",
    ...points.map((p) => "• " + p),
    "",
    "Generated with Tovren Multi-Engine Consensus (" + text(o.aiModelUsed) + ")",
  ].join("\n");
}

function stopSpeech() {
  try {
    // Asking the engine to cancel costs a round trip to the speech service: only when something
    // is speaking or waiting to.
    const synth = window.speechSynthesis;
    if (synth && (synth.speaking || synth.pending)) synth.cancel();
  } catch {
    // no speech synthesis
  }
}

// The overview of each query searched on this page: a search repeated (its results come from
// the page's cache too) draws its overview at once.
const overviews = createAnswerCache<AiOverview | null>();
// The profile of each query searched, for the dossier, the related entities and the
// perspectives. Only a profile found: without one these views look as they do while loading,
// and a lookup that failed is asked again.
const profiles = createAnswerCache<EntityProfile | null>((p) => p !== null);

export function AiOverviewCard({ query, results }: { query: string; results: ShownResult[] }) {
  const host = useSearchHost();
  const { data, loading, forQuery } = useQueryData(
    query,
    (q) => askOverview(q, results),
    true,
    overviews,
  );
  // The placeholder pulses from the frame after the one that first shows it.
  const pulse = usePaintedSince(query);
  const [speaking, setSpeaking] = useState(false);
  const [collapsed, setCollapsed] = useState(false);
  const [openQuestion, setOpenQuestion] = useState<number | null>(null);

  // Speech stops when the query changes.
  useEffect(() => {
    setOpenQuestion(null);
    return () => {
      stopSpeech();
      setSpeaking(false);
    };
  }, [query]);

  if (loading) {
    return (
      <Card testId="ai-overview" className={pulse ? "animate-pulse" : undefined}>
        <p className="text-sm opacity-70">Swarming Google, Edge, DuckDuckGo &amp; Gemini...</p>
      </Card>
    );
  }
  const answer = text(data?.directAnswer);
  if (!data || !answer || forQuery !== query.trim()) return null;
  const points = texts(data.keyPoints);
  const questions = Array.isArray(data.suggestedQuestions) ? data.suggestedQuestions : [];
  const sources = Array.isArray(data.sources) ? data.sources.slice(0, 4) : [];
  const confidence = data.confidenceScore;
  return (
    <Card testId="ai-overview">
      <div className="flex flex-wrap items-center gap-2">
        <h3 className="text-lg font-bold">AI Overview</h3>
        {typeof confidence === "number" && <Badge>{"Consensus " + confidence + "%"}</Badge>}
        <div className="ml-auto flex gap-2 text-xs">
          <button
            type="button"
            className="rounded-lg border border-border px-2 py-1"
            onClick={() => {
              if (speaking) {
                stopSpeech();
                setSpeaking(false);
              } else {
                speakText(answer);
                setSpeaking(true);
              }
            }}
          >
            {speaking ? "Stop" : "Listen"}
          </button>
          <button
            type="button"
            className="rounded-lg border border-border px-2 py-1"
            onClick={() => void navigator.clipboard?.writeText(overviewCopyText(query, data))}
          >
            Copy
          </button>
          <button
            type="button"
            aria-label={collapsed ? "Expand" : "Collapse"}
            className="rounded-lg border border-border px-2 py-1"
            onClick={() => setCollapsed(!collapsed)}
          >
            {collapsed ? "▸" : "▾"}
          </button>
        </div>
      </div>
      {!collapsed && (
        <div className="mt-2 flex flex-col gap-2 text-sm">
          {answer.split(/\n\s*\n/).map((p, i) => (
            <p key={i}>{p}</p>
          ))}
          {points.length > 0 && (
            <>
              <h4 className="font-semibold">Key Takeaways &amp; Findings</h4>
              <ul className="list-disc pl-5">
                {points.map((p, i) => (
                  <li key={i}>{p}</li>
                ))}
              </ul>
            </>
          )}
          {questions.length > 0 && (
            <>
              <h4 className="font-semibold">People Also Ask &amp; Related Answers</h4>
              {questions.map((raw, i) => {
                const q =
                  typeof raw === "string" ? raw : text((raw as { question?: unknown })?.question);
                const a =
                  typeof raw === "string" ? "" : text((raw as { answer?: unknown })?.answer);
                if (!q) return null;
                return (
                  <div key={i} className="rounded-lg border border-border">
                    <button
                      type="button"
                      aria-expanded={openQuestion === i}
                      className="w-full px-3 py-2 text-left"
                      onClick={() => setOpenQuestion(openQuestion === i ? null : i)}
                    >
                      {q}
                    </button>
                    {openQuestion === i && (
                      <div className="px-3 pb-2">
                        {a && <p>{a}</p>}
                        <button
                          type="button"
                          className="text-primary hover:underline"
                          onClick={() => host.search(q)}
                        >
                          Explore deeper search on this
                        </button>
                      </div>
                    )}
                  </div>
                );
              })}
            </>
          )}
          {sources.length > 0 && (
            <>
              <h4 className="font-semibold">Corroborating Swarm Sources</h4>
              <ul className="flex flex-wrap gap-2">
                {sources.map((s, i) => {
                  const src = (s ?? {}) as Record<string, unknown>;
                  return (
                    <li key={i}>
                      <OutLink
                        href={text(src.url)}
                        className="rounded-lg border border-border px-2 py-1 text-xs hover:border-primary"
                      >
                        {text(src.title) || text(src.domain)}
                      </OutLink>
                    </li>
                  );
                })}
              </ul>
            </>
          )}
        </div>
      )}
    </Card>
  );
}

// ---- entity dossier -------------------------------------------------------------------------

export function EntityDossier({ query, type }: { query: string; type: string }) {
  const { getEntityProfile } = useSearch();
  const { data } = useQueryData<EntityProfile | null>(
    query,
    (q) => getEntityProfile(q, type),
    true,
    profiles,
  );
  if (!data) return null;
  return (
    <Card testId="entity-dossier">
      <div className="flex gap-3">
        {data.identity.portraitUrl && (
          <img
            src={data.identity.portraitUrl}
            alt=""
            width={72}
            height={72}
            referrerPolicy="no-referrer"
            className="h-18 w-18 rounded-xl object-cover"
          />
        )}
        <div>
          <h3 className="text-lg font-bold">{data.name}</h3>
          <p className="text-sm opacity-70">{data.identity.notableFor}</p>
          <div className="mt-1 flex flex-wrap gap-1">
            {data.verified && <Badge>Verified</Badge>}
            {data.identity.roles.map((r) => (
              <Badge key={r} className="bg-primary/10 text-primary">
                {r}
              </Badge>
            ))}
          </div>
        </div>
      </div>
      <p className="mt-2 text-sm">{data.summary}</p>
      {data.timeline.length > 0 && (
        <ul className="mt-2 text-sm">
          {data.timeline.map((t) => (
            <li key={t.year + t.event}>
              <span className="font-semibold">{t.year}</span> — {t.event}
            </li>
          ))}
        </ul>
      )}
      {data.quotes.length > 0 && (
        <blockquote className="mt-2 italic">“{data.quotes[0]}”</blockquote>
      )}
      {data.officialPortals.length > 0 && (
        <div className="mt-2 flex gap-2 text-sm">
          {data.officialPortals.map((p) => (
            <OutLink key={p.url} href={p.url} className="text-primary hover:underline">
              {p.label}
            </OutLink>
          ))}
        </div>
      )}
    </Card>
  );
}

/** Related entities and the figures of the result list, side by side. */
export function RelatedAndStatistics({
  query,
  type,
  results,
}: {
  query: string;
  type: string;
  results: readonly ShownResult[];
}) {
  const host = useSearchHost();
  const { getEntityProfile } = useSearch();
  const { data } = useQueryData<EntityProfile | null>(
    query,
    (q) => getEntityProfile(q, type),
    true,
    profiles,
  );
  const engines = new Set(results.map((r) => r.engine)).size;
  const average =
    results.length > 0
      ? Math.round(results.reduce((n, r) => n + r.constitutionalScore, 0) / results.length)
      : 0;
  const related = data?.knowledgeGraph ?? [];
  return (
    <div className="grid gap-3 md:grid-cols-2">
      <Card>
        <h4 className="mb-2 font-semibold">Related Entities</h4>
        {related.length === 0 ? (
          <p className="text-sm opacity-60">No related entities on record.</p>
        ) : (
          <ul className="flex flex-wrap gap-2 text-sm">
            {related.map((r) => (
              <li key={r.name}>
                <button
                  type="button"
                  className="rounded-full border border-border px-2 py-0.5"
                  onClick={() => host.search(r.name)}
                >
                  {r.name} <span className="opacity-60">· {r.relation}</span>
                </button>
              </li>
            ))}
          </ul>
        )}
      </Card>
      <Card>
        <h4 className="mb-2 font-semibold">Statistics</h4>
        <dl className="grid grid-cols-3 gap-2 text-center text-sm">
          <div>
            <dt className="opacity-60">Sources</dt>
            <dd className="text-xl font-bold">{results.length}</dd>
          </div>
          <div>
            <dt className="opacity-60">Engines</dt>
            <dd className="text-xl font-bold">{engines}</dd>
          </div>
          <div>
            <dt className="opacity-60">Avg. score</dt>
            <dd className="text-xl font-bold">{average}%</dd>
          </div>
        </dl>
      </Card>
    </div>
  );
}

/** The five framings of the query, with the user's mood noted. */
export function Perspectives({
  query,
  type,
  emotion,
}: {
  query: string;
  type: string;
  emotion: string;
}) {
  const { getEntityProfile } = useSearch();
  const { data } = useQueryData<EntityProfile | null>(
    query,
    (q) => getEntityProfile(q, type),
    true,
    profiles,
  );
  if (!data) return null;
  return (
    <Card>
      <h4 className="mb-2 font-semibold">
        Perspectives{emotion ? ` · tuned for a ${emotion} reader` : ""}
      </h4>
      <div className="grid gap-2 md:grid-cols-5">
        {data.realityLens.map((l) => (
          <div key={l.framing} className="rounded-lg border border-border p-2 text-xs">
            <p className="font-semibold">{l.title}</p>
            <p className="opacity-80">{l.summary}</p>
            <p className="mt-1 opacity-60">Bias {Math.round(l.biasScore * 100)}%</p>
          </div>
        ))}
      </div>
    </Card>
  );
}

// ---- AI summary brief -------------------------------------------------------------------------

export function AiSummaryBrief({ query }: { query: string }) {
  const { aiSummary, loading } = useSearch();
  const [copied, setCopied] = useState(false);
  useEffect(() => {
    if (!copied) return;
    const t = setTimeout(() => setCopied(false), 2_000);
    return () => clearTimeout(t);
  }, [copied]);
  return (
    <Card testId="ai-summary">
      <h3 className="text-xl font-bold">
        Executive Intelligence Brief: <span className="text-primary">“{query}”</span>
      </h3>
      <div className="mt-1 flex flex-wrap gap-2">
        <Badge> Neural-Symbolic Synthesis</Badge>
        <Badge>Ad-Free &amp; Verified</Badge>
        <button
          type="button"
          disabled={!aiSummary}
          className="rounded-lg border border-border px-2 py-0.5 text-xs"
          onClick={() => {
            if (!aiSummary) return;
            void navigator.clipboard?.writeText(
              aiSummary.summary + "\n\n" + aiSummary.keyFacts.map((f) => "• " + f).join("\n"),
            );
            setCopied(true);
          }}
        >
          {copied ? "Copied" : "Copy Brief"}
        </button>
        <button
          type="button"
          disabled={!aiSummary}
          className="rounded-lg border border-border px-2 py-0.5 text-xs"
          onClick={() => aiSummary && speakText(aiSummary.summary)}
        >
          Audio Voiceover
        </button>
      </div>
      {!aiSummary ? (
        <p className="mt-3 animate-pulse text-sm opacity-60">
          {loading ? "Searching Tovren..." : "Synthesising the brief…"}
        </p>
      ) : (
        <div className="mt-3 grid gap-3 md:grid-cols-2">
          <div>
            <h4 className="font-semibold"> Authoritative Overview</h4>
            {aiSummary.summary.split(/\n\s*\n/).map((p, i) => (
              <p key={i} className="mt-1 text-sm">
                {p}
              </p>
            ))}
          </div>
          <div>
            <h4 className="font-semibold"> Key Verified Facts</h4>
            <ul className="mt-1 list-disc pl-5 text-sm">
              {aiSummary.keyFacts.map((f, i) => (
                <li key={i}>{f}</li>
              ))}
            </ul>
          </div>
        </div>
      )}
    </Card>
  );
}
