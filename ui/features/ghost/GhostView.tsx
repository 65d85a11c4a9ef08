// A web page shown disarmed: fetched without cookies, reduced to text, https images and links,
// and drawn here as plain React text. Nothing of the page is ever set as markup or run.
import type { ReactNode } from "react";
import { counters, findings } from "./model";
import type { GhostBlock, IsolatedDocument, SafetyPosture } from "./types";
import { useGhost } from "./useGhost";

export interface GhostViewProps {
  /** The address to show. */
  url: string;
  /** A link followed inside the view: the host shows that address in the view next. */
  onNavigate: (url: string) => void;
  /** Leaves the ghost view for the tab's standard frame; without it the button is not shown. */
  onOpenRaw?: () => void;
  /** "split" draws the tighter layout of the comparison pane. */
  placement?: "tab" | "split" | "page";
}

const NO_TEXT =
  "This destination relies exclusively on client-side scripts with zero static document text. All scripts were blocked by Air-Gap Ghost Protocol.";

const TONES: Record<SafetyPosture, string> = {
  HIGH_RISK_CONTAINED: "border-rose-500/50 bg-rose-500/10 text-rose-900 dark:text-rose-100",
  CAUTION_DISARMED: "border-amber-500/50 bg-amber-500/10 text-amber-900 dark:text-amber-100",
  CLEAN_DISARMED: "border-emerald-500/50 bg-emerald-500/10 text-emerald-900 dark:text-emerald-100",
};

const BUTTON =
  "inline-flex items-center gap-1.5 rounded-lg border border-border bg-card px-3 py-1.5 text-xs font-semibold hover:bg-primary/10 disabled:opacity-60";

function Spinner() {
  return (
    <span
      aria-hidden="true"
      className="inline-block h-3.5 w-3.5 animate-spin rounded-full border-2 border-current border-t-transparent"
    />
  );
}

export function GhostView({ url, onNavigate, onOpenRaw, placement = "tab" }: GhostViewProps) {
  const ghost = useGhost(url);
  const { screen } = ghost;
  let body: ReactNode;
  if (screen.kind === "loading") {
    body = (
      <div
        data-testid="ghost-loading"
        className="flex flex-col items-center gap-3 p-10 text-center"
      >
        <Spinner />
        <p className="text-xs font-bold tracking-widest text-emerald-600 dark:text-emerald-400">
          SECRET #2 • AIR-GAP GHOST PROTOCOL ENGAGED
        </p>
        <p className="max-w-xl break-all text-sm opacity-80">
          {"Fetching " +
            url +
            " inside remote VPS sandbox, cloaking your IP, and stripping 100% of scripts, cookies & trackers..."}
        </p>
      </div>
    );
  } else if (screen.kind === "failed") {
    body = (
      <div
        data-testid="ghost-failure"
        className="flex flex-col items-center gap-3 p-10 text-center"
      >
        <h2 className="text-lg font-bold text-rose-600 dark:text-rose-400">
          Air-Gap Ghost Container Blocked or Timed Out
        </h2>
        <p data-testid="ghost-error" className="max-w-xl break-words text-sm opacity-80">
          {screen.error}
        </p>
        <div className="flex flex-wrap justify-center gap-2">
          <button type="button" className={BUTTON} onClick={ghost.retry}>
            Retry Ghost Isolation
          </button>
          {onOpenRaw && (
            <button type="button" className={BUTTON} onClick={onOpenRaw}>
              Switch to Standard Frame
            </button>
          )}
        </div>
      </div>
    );
  } else {
    const doc = screen.doc;
    body = (
      <GhostDocument
        doc={doc}
        onNavigate={onNavigate}
        briefing={ghost.briefing}
        speaking={ghost.speaking}
        copied={ghost.copied}
        onThreatBrief={ghost.threatBrief}
        onReadAloud={() => ghost.readAloud(doc)}
        onStopAudio={ghost.stopAudio}
        onShare={() => ghost.share(doc)}
      />
    );
  }
  return (
    <section
      data-testid="ghost-view"
      data-placement={placement}
      data-screen={screen.kind}
      className={`flex w-full flex-1 flex-col overflow-y-auto ${placement === "split" ? "text-sm" : ""}`}
    >
      {body}
    </section>
  );
}

interface DocumentProps {
  doc: IsolatedDocument;
  onNavigate: (url: string) => void;
  briefing: boolean;
  speaking: boolean;
  copied: boolean;
  onThreatBrief: () => void;
  onReadAloud: () => void;
  onStopAudio: () => void;
  onShare: () => void;
}

function GhostDocument(p: DocumentProps) {
  const { doc } = p;
  const posture = doc.audit.overallSafetyPosture;
  const flagged = findings(doc);
  const verdict = doc.audit.aiExecutiveVerdict;
  // Images are shown only from https addresses, whoever built the document.
  const images = doc.images.filter((i) => i.src.startsWith("https://"));
  return (
    <div data-testid="ghost-document" className="mx-auto flex w-full max-w-3xl flex-col gap-4 p-4">
      <div
        data-testid="ghost-banner"
        data-posture={posture}
        className={`flex flex-col gap-2 rounded-xl border p-3 ${TONES[posture] ?? TONES.CAUTION_DISARMED}`}
      >
        <div className="flex flex-wrap gap-2 text-[10px] font-bold tracking-wider">
          <span className="rounded-full border border-current px-2 py-0.5">
            AIR-GAP GHOST ISOLATED • ZERO JS EXECUTED
          </span>
          <span className="rounded-full border border-current px-2 py-0.5">
            {"IP CLOAKED VIA VPS • " + doc.metrics.latencyMs + " ms"}
          </span>
          {posture === "HIGH_RISK_CONTAINED" && (
            <span className="rounded-full border border-current px-2 py-0.5">
              DECEPTION VECTORS NEUTRALIZED
            </span>
          )}
        </div>
        <p data-testid="ghost-engine" className="text-xs opacity-80">
          {doc.isolatedVia}
        </p>
        <div data-testid="ghost-counters" className="grid grid-cols-2 gap-2 sm:grid-cols-4">
          {counters(doc).map((c) => (
            <div key={c.label} className="flex flex-col rounded-lg bg-card/60 p-2 text-center">
              <span className="text-lg font-bold">{c.value}</span>
              <span className="text-[10px] opacity-75">{c.label}</span>
            </div>
          ))}
        </div>
        {flagged.length > 0 && (
          <div data-testid="ghost-findings" className="text-xs">
            <p className="font-semibold">
              Counter-Intelligence Heuristics Flagged Contained Content:
            </p>
            <ul className="ml-4 list-disc">
              {flagged.map((f, i) => (
                <li key={i}>{f}</li>
              ))}
            </ul>
          </div>
        )}
        {verdict && (
          <div data-testid="ghost-verdict" className="rounded-lg bg-card/60 p-2 text-xs">
            <p className="font-semibold">Gemini 2.5 Air-Gap Threat &amp; Integrity Brief</p>
            <p className="whitespace-pre-wrap">{verdict}</p>
          </div>
        )}
      </div>

      <article className="flex flex-col gap-3 rounded-xl border border-border bg-card p-4 text-card-foreground">
        <p data-testid="ghost-meta" className="text-xs opacity-70">
          {doc.domain + " • " + doc.readingTime + " • " + doc.wordCount + " words"}
        </p>
        <div className="flex flex-wrap gap-2">
          <button type="button" className={BUTTON} onClick={p.onThreatBrief} disabled={p.briefing}>
            {p.briefing && <Spinner />}
            AI Threat Brief
          </button>
          <button
            type="button"
            className={BUTTON}
            onClick={p.speaking ? p.onStopAudio : p.onReadAloud}
          >
            {p.speaking ? "Stop Audio" : "Read Aloud"}
          </button>
          <button type="button" className={BUTTON} onClick={p.onShare}>
            {p.copied ? "Clean Link Copied!" : "Share Clean Ghost Link"}
          </button>
        </div>
        <h1 data-testid="ghost-title" className="text-2xl font-bold leading-tight">
          {doc.title}
        </h1>
        {doc.siteDescription && <p className="text-sm italic opacity-80">{doc.siteDescription}</p>}
        <div data-testid="ghost-blocks" className="flex flex-col gap-3 leading-relaxed">
          {doc.blocks.length === 0 ? (
            <p className="text-sm opacity-80">{NO_TEXT}</p>
          ) : (
            blocks(doc.blocks)
          )}
        </div>
      </article>

      {images.length > 0 && (
        <section className="flex flex-col gap-2">
          <h2 className="text-sm font-semibold">
            Disarmed Media Assets (Zero-Cookie / No-Referrer)
          </h2>
          <div className="grid grid-cols-2 gap-2 sm:grid-cols-4">
            {images.map((img) => (
              <img
                key={img.src}
                src={img.src}
                alt={img.alt}
                title={img.alt}
                referrerPolicy="no-referrer"
                loading="lazy"
                className="aspect-video w-full rounded-lg border border-border object-cover"
              />
            ))}
          </div>
        </section>
      )}

      {doc.links.length > 0 && (
        <section className="flex flex-col gap-2">
          <h2 className="text-sm font-semibold">Continue Browsing Inside Air-Gap Ghost Sandbox:</h2>
          <div data-testid="ghost-links" className="flex flex-wrap gap-2">
            {doc.links.map((l) => (
              <button
                key={l.href}
                type="button"
                title={l.href}
                className={BUTTON}
                onClick={() => p.onNavigate(l.href)}
              >
                {l.label}
                {l.isExternal && <span aria-hidden="true">↗</span>}
              </button>
            ))}
          </div>
        </section>
      )}
    </div>
  );
}

// Blocks in order; neighbouring list items share one list.
function blocks(list: readonly GhostBlock[]): ReactNode[] {
  const out: ReactNode[] = [];
  for (let i = 0; i < list.length; i++) {
    const b = list[i] as GhostBlock;
    if (b.type === "li") {
      const items: string[] = [];
      while (i < list.length && list[i]?.type === "li") items.push((list[i++] as GhostBlock).text);
      i--;
      out.push(
        <ul key={i} className="ml-5 list-disc">
          {items.map((t, j) => (
            <li key={j}>{t}</li>
          ))}
        </ul>,
      );
      continue;
    }
    out.push(<Block key={i} block={b} />);
  }
  return out;
}

function Block({ block }: { block: GhostBlock }) {
  switch (block.type) {
    case "h1":
    case "h2":
      return <h2 className="mt-2 text-xl font-bold">{block.text}</h2>;
    case "h3":
      return <h3 className="mt-1 text-lg font-semibold">{block.text}</h3>;
    case "blockquote":
      return <blockquote className="border-l-4 border-border pl-4 italic">{block.text}</blockquote>;
    case "code":
      return (
        <pre className="overflow-x-auto rounded-lg bg-black/80 p-3 font-mono text-xs text-emerald-200">
          {block.text}
        </pre>
      );
    default:
      return <p>{block.text}</p>;
  }
}
