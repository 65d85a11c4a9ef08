// The history timeline demonstration: sample entries only, held in this dialog's memory.
import { useEffect, useState } from "react";
import { filterHistory, historyAction, SAMPLE_HISTORY, type SampleHistoryEntry } from "./model";

const NOTICE_MS = 2000;

export function HistoryTimeline({
  onSearch,
  onOpen,
}: {
  onSearch: (query: string) => void;
  onOpen: (url: string, title: string) => void;
}) {
  const [entries, setEntries] = useState(() => [...SAMPLE_HISTORY]);
  const [filter, setFilter] = useState("");
  const [notice, setNotice] = useState("");
  useEffect(() => {
    if (!notice) return;
    const t = setTimeout(() => setNotice(""), NOTICE_MS);
    return () => clearTimeout(t);
  }, [notice]);
  const shown = filterHistory(entries, filter);
  const choose = (e: SampleHistoryEntry) => {
    const action = historyAction(e);
    if ("search" in action) onSearch(action.search);
    else onOpen(action.url, action.title);
  };
  return (
    <div className="flex flex-col gap-3" data-testid="history-timeline">
      <h3 className="text-lg font-black tracking-widest">NEURAL HISTORY &amp; TIMELINE</h3>
      <div className="flex gap-2">
        <input
          value={filter}
          onChange={(e) => setFilter(e.target.value)}
          placeholder="Filter by title, address or category..."
          className="flex-1 rounded-lg border bg-background px-3 py-2 text-sm"
        />
        <button
          type="button"
          className="rounded-lg border px-3 py-1.5 text-sm text-red-500"
          onClick={() => {
            setEntries([]);
            setNotice("All history records zeroed and purged from volatile memory.");
          }}
        >
          Burn History
        </button>
      </div>
      {notice && (
        <p role="status" className="text-sm font-semibold text-emerald-600">
          {notice}
        </p>
      )}
      {shown.length === 0 ? (
        <p className="p-4 text-center text-sm opacity-70">No matching timeline entries found.</p>
      ) : (
        <ul className="flex flex-col gap-2">
          {shown.map((e) => (
            <li key={e.id} className="flex items-center gap-2 rounded-lg border p-2 text-sm">
              <button type="button" className="min-w-0 flex-1 text-left" onClick={() => choose(e)}>
                <span className="block truncate font-semibold">{e.title}</span>
                <span className="block truncate text-xs opacity-70">
                  {e.url} · {e.category} · {e.sentiment} · {new Date(e.timestamp).toLocaleString()}
                </span>
              </button>
              <button
                type="button"
                aria-label={"Delete " + e.title}
                className="rounded border px-2 text-xs"
                onClick={() => setEntries((list) => list.filter((x) => x.id !== e.id))}
              >
                Delete
              </button>
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}
