// The cookie vault demonstration: sample entries only, held in this dialog's memory.
import { useEffect, useState } from "react";
import { filterCookies, SAMPLE_COOKIES } from "./model";

const NOTICE_MS = 2000;

export function CookieVault() {
  const [cookies, setCookies] = useState(() => [...SAMPLE_COOKIES]);
  const [filter, setFilter] = useState("");
  const [autoBurn, setAutoBurn] = useState(true);
  const [notice, setNotice] = useState("");
  useEffect(() => {
    if (!notice) return;
    const t = setTimeout(() => setNotice(""), NOTICE_MS);
    return () => clearTimeout(t);
  }, [notice]);
  const shown = filterCookies(cookies, filter);
  return (
    <div className="flex flex-col gap-3" data-testid="cookie-vault">
      <h3 className="text-lg font-black tracking-widest">COOKIE &amp; SESSION VAULT</h3>
      <label className="flex items-center justify-between gap-3 text-sm">
        Ephemeral Cookie Auto-Burn
        <input
          type="checkbox"
          role="switch"
          checked={autoBurn}
          onChange={(e) => setAutoBurn(e.target.checked)}
        />
      </label>
      <input
        value={filter}
        onChange={(e) => setFilter(e.target.value)}
        placeholder="Filter by domain or cookie name..."
        className="rounded-lg border bg-background px-3 py-2 text-sm"
      />
      <div className="flex gap-2">
        <button
          type="button"
          className="rounded-lg border px-3 py-1.5 text-sm"
          onClick={() => {
            setCookies((list) => list.filter((c) => !c.blocked));
            setNotice("All third-party tracking identifiers purged successfully.");
          }}
        >
          Purge Trackers
        </button>
        <button
          type="button"
          className="rounded-lg border px-3 py-1.5 text-sm text-red-500"
          onClick={() => setCookies([])}
        >
          Clear All
        </button>
      </div>
      {notice && (
        <p role="status" className="text-sm font-semibold text-emerald-600">
          {notice}
        </p>
      )}
      {shown.length === 0 ? (
        <p className="p-4 text-center text-sm opacity-70">
          No cookies currently stored in this partition.
        </p>
      ) : (
        <ul className="flex flex-col gap-2">
          {shown.map((c) => (
            <li
              key={c.id}
              className="flex items-center justify-between gap-3 rounded-lg border p-2 text-sm"
            >
              <span className="min-w-0">
                <span className="font-semibold">{c.name}</span>{" "}
                <span className="opacity-70">{c.domain}</span>
                {c.blocked && (
                  <span className="ml-2 rounded bg-red-500/15 px-1 text-xs text-red-600">
                    BLOCKED TRACKER
                  </span>
                )}
                <span className="block truncate font-mono text-xs opacity-60">{c.value}</span>
              </span>
              <button
                type="button"
                aria-label={"Delete " + c.name}
                className="rounded border px-2 text-xs"
                onClick={() => setCookies((list) => list.filter((x) => x.id !== c.id))}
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
