// The full finance and maps views, and their quick cards in the "Web Find" mode.
import { lazy, Suspense, useEffect, useState, type FormEvent } from "react";
import { isRecord } from "../../bridge/cloud";
import { askCloud } from "./cloud";
import { searchPlaces, type Place } from "./geo";
import { useSearchHost } from "./host";
import { Card } from "./ResultCards";
import { useQueryData } from "./useQueryData";

const MapCanvas = lazy(() => import("./MapCanvas"));

type Rec = Record<string, unknown>;
const text = (v: unknown): string =>
  typeof v === "string" ? v : typeof v === "number" ? String(v) : "";

function ViewHeader({ title }: { title: string }) {
  const host = useSearchHost();
  return (
    <div className="flex items-center justify-between">
      <h2 className="text-2xl font-bold">{title}</h2>
      <button
        type="button"
        className="rounded-lg border border-border px-3 py-1 text-sm"
        onClick={host.openHome}
      >
        Search Home
      </button>
    </div>
  );
}

/** The cloud's market overview for a symbol or query; null without the cloud. */
async function loadMarket(query: string): Promise<Rec | null> {
  try {
    const path = query
      ? "/api/analytics/quote?symbol=" + encodeURIComponent(query)
      : "/api/analytics/overview";
    const answer = await askCloud(path);
    return answer.ok && isRecord(answer.body) ? answer.body : null;
  } catch {
    return null;
  }
}

export function FinanceTerminal({ query }: { query: string }) {
  const { data, loading } = useQueryData(query || "overview", (q) =>
    loadMarket(q === "overview" ? "" : q),
  );
  const quotes: Rec[] = Array.isArray(data?.quotes)
    ? data.quotes.filter(isRecord)
    : data
      ? [data]
      : [];
  return (
    <Card testId="finance-terminal">
      {loading && <p className="animate-pulse text-sm opacity-60">Loading market data…</p>}
      {!loading && !data && (
        <p className="text-sm opacity-70">
          Live market data comes from the Tovren cloud service, which is not reachable right now. No
          figures are shown rather than stale or invented ones.
        </p>
      )}
      {!loading && data && (
        <table className="w-full text-sm">
          <tbody>
            {quotes.map((q, i) => (
              <tr key={i} className="border-b border-border">
                <td className="py-1 font-semibold">{text(q.symbol ?? q.name)}</td>
                <td>{text(q.price)}</td>
                <td>{text(q.change ?? q.changePercent)}</td>
              </tr>
            ))}
          </tbody>
        </table>
      )}
    </Card>
  );
}

export function FinanceView({ query = "" }: { query?: string }) {
  return (
    <div data-testid="finance-view" className="flex flex-col gap-4 p-4">
      <ViewHeader title="Tovren Institutional Finance" />
      <FinanceTerminal query={query} />
    </div>
  );
}

export function MapsPanel({ query }: { query: string }) {
  const [text_, setText] = useState(query);
  const [searched, setSearched] = useState(query);
  const [places, setPlaces] = useState<Place[]>([]);
  const [status, setStatus] = useState("");

  useEffect(() => {
    setText(query);
    setSearched(query);
  }, [query]);

  useEffect(() => {
    const q = searched.trim();
    if (!q) {
      setPlaces([]);
      return;
    }
    let current = true;
    setStatus("Searching places…");
    void searchPlaces(q).then((found) => {
      if (!current) return;
      setPlaces(found);
      setStatus(found.length === 0 ? "No place found for “" + q + "”." : "");
    });
    return () => {
      current = false;
    };
  }, [searched]);

  function submit(e: FormEvent) {
    e.preventDefault();
    setSearched(text_);
  }

  return (
    <div className="flex flex-col gap-3">
      <form onSubmit={submit} className="flex gap-2">
        <input
          aria-label="Find a place"
          className="flex-1 rounded-lg border border-border bg-card px-3 py-1"
          value={text_}
          placeholder="Find a place…"
          onChange={(e) => setText(e.target.value)}
        />
        <button type="submit" className="rounded-lg bg-primary px-3 py-1 text-white">
          Find
        </button>
      </form>
      {status && <p className="text-sm opacity-70">{status}</p>}
      <Suspense fallback={<div className="h-[28rem] animate-pulse rounded-2xl bg-border/60" />}>
        <MapCanvas places={places} />
      </Suspense>
      {places.length > 0 && (
        <ul className="text-sm">
          {places.map((p) => (
            <li key={p.name + p.lat}>
              📍 {p.name}{" "}
              <span className="opacity-60">
                ({p.lat.toFixed(4)}, {p.lon.toFixed(4)})
              </span>
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}

export function MapsView({ query = "" }: { query?: string }) {
  return (
    <div data-testid="maps-view" className="flex flex-col gap-4 p-4">
      <ViewHeader title="Vellum Keelstone GIS" />
      <MapsPanel query={query} />
    </div>
  );
}

export function QuickCards() {
  const host = useSearchHost();
  return (
    <div className="grid gap-3 md:grid-cols-2">
      <Card>
        <h4 className="font-semibold">📈 Pro Finance</h4>
        <p className="text-sm opacity-70">Quotes and market context for this query.</p>
        <button
          type="button"
          className="mt-2 rounded-lg border border-border px-3 py-1 text-sm"
          onClick={() => host.setMode("analytics")}
        >
          Open Pro Finance
        </button>
      </Card>
      <Card>
        <h4 className="font-semibold">🗺 Vellum Maps</h4>
        <p className="text-sm opacity-70">Places matching this query on the map.</p>
        <button
          type="button"
          className="mt-2 rounded-lg border border-border px-3 py-1 text-sm"
          onClick={() => host.setMode("maps")}
        >
          Open Vellum
        </button>
      </Card>
    </div>
  );
}
