// The search home: logo, tagline, the search bar, sample searches and the morning dispatch.
import { useState } from "react";
import { isRecord } from "../../bridge/cloud";
import { askCloud } from "./cloud";
import { SearchBar } from "./SearchBar";
import { useSearchHost } from "./host";

export const SAMPLE_CHIPS = [
  ["📖", "serendipity"],
  ["💡", "explain arbitrage"],
  ["📈", "NVDA stock"],
  ["🔬", "how does photosynthesis work"],
  ["🧮", "15% of 2450"],
] as const;

const TAGLINE =
  "Universal Search • Dictionary & Word Explainer • Live Finance & Global Analytics • 100% Ad-Free";

type Briefing = Record<string, unknown>;

async function loadBriefing(): Promise<Briefing | null> {
  try {
    const answer = await askCloud("/api/briefing/morning");
    return answer.ok && isRecord(answer.body) && answer.body.ok === true ? answer.body : null;
  } catch {
    return null;
  }
}

const text = (v: unknown): string =>
  typeof v === "string" ? v : typeof v === "number" ? String(v) : "";
const list = (v: unknown): Record<string, unknown>[] =>
  Array.isArray(v) ? v.filter(isRecord) : [];

function MorningDispatch() {
  const host = useSearchHost();
  const [open, setOpen] = useState(false);
  const [state, setState] = useState<"idle" | "loading" | "done">("idle");
  const [briefing, setBriefing] = useState<Briefing | null>(null);

  function toggle() {
    setOpen(!open);
    if (state === "idle") {
      setState("loading");
      void loadBriefing().then((b) => {
        setBriefing(b);
        setState("done");
      });
    }
  }

  const weather = isRecord(briefing?.weather) ? briefing.weather : null;
  return (
    <section className="w-full max-w-2xl rounded-2xl border border-border bg-card/60">
      <button
        type="button"
        aria-expanded={open}
        onClick={toggle}
        className="flex w-full items-center justify-between px-4 py-3 text-left font-semibold"
      >
        <span>☀️ Morning Executive Dispatch</span>
        <span aria-hidden="true">{open ? "▾" : "▸"}</span>
      </button>
      {open && (
        <div className="border-t border-border px-4 py-3 text-sm">
          {state === "loading" && <p className="opacity-60">Loading…</p>}
          {state === "done" && !briefing && (
            <p className="opacity-70">The morning dispatch is unavailable right now.</p>
          )}
          {briefing && (
            <div className="grid gap-3 sm:grid-cols-3">
              <div>
                <h4 className="mb-1 text-xs font-bold uppercase opacity-70">Zero-Key Meteo</h4>
                {weather && (
                  <p>
                    {text(weather.location)} {text(weather.temperature ?? weather.temp)}{" "}
                    {text(weather.condition ?? weather.summary)}
                  </p>
                )}
              </div>
              <div>
                <h4 className="mb-1 text-xs font-bold uppercase opacity-70">Markets</h4>
                <ul>
                  {list(briefing.markets).map((m, i) => (
                    <li key={i}>
                      {text(m.symbol ?? m.name)} {text(m.price ?? m.value)}{" "}
                      {text(m.change ?? m.changePercent)}
                    </li>
                  ))}
                </ul>
              </div>
              <div>
                <h4 className="mb-1 text-xs font-bold uppercase opacity-70">Headlines</h4>
                <ul>
                  {list(briefing.headlines).map((h, i) => {
                    const title = text(h.title);
                    return (
                      <li key={i}>
                        <button
                          type="button"
                          className="text-left hover:underline"
                          onClick={() => host.search(text(h.topic) || title, true)}
                        >
                          {title}
                        </button>
                      </li>
                    );
                  })}
                </ul>
              </div>
            </div>
          )}
        </div>
      )}
    </section>
  );
}

export function SearchHome({ onSearch }: { onSearch: (q: string) => void }) {
  const host = useSearchHost();
  return (
    <div data-testid="search-home" className="flex flex-col items-center gap-6 px-4 py-16">
      <div className="flex items-center gap-3">
        <img src="/icons/icon-192.png" alt="" width={56} height={56} />
        <h1 className="text-5xl font-black tracking-tight text-primary">TOVREN</h1>
      </div>
      <p className="text-center text-sm opacity-70">{TAGLINE}</p>
      <SearchBar onSearch={onSearch} />
      <div className="flex flex-wrap items-center justify-center gap-2 text-sm">
        <span className="opacity-70">Try anything:</span>
        {SAMPLE_CHIPS.map(([icon, q]) => (
          <button
            key={q}
            type="button"
            className="rounded-full border border-border bg-card px-3 py-1 hover:border-primary"
            onClick={() => host.search(q, true)}
          >
            {icon} {q}
          </button>
        ))}
      </div>
      <MorningDispatch />
    </div>
  );
}
