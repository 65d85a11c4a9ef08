// The "/ghost" page: one address from the page's "u" parameter, shown in the ghost view. Links
// followed inside replace what is shown without touching the page address; a later change of
// "u" (history navigation, or a script moving the address) starts over from it.
import { useEffect, useState, useSyncExternalStore } from "react";
import { cloudOrigin } from "../../bridge";
import { GhostView } from "./GhostView";
import { ghostLink } from "./model";
import { COPIED_MS, copyText } from "./useGhost";

/** Shown when the page address names nothing. */
export const DEFAULT_GHOST_URL = "https://en.wikipedia.org/wiki/Internet_privacy";

const LOCATION_EVENT = "tovren:locationchange";

// pushState and replaceState fire no event of their own: announce them, once per page.
function watchHistory(): void {
  const h = window.history as History & { __ghostWatched?: boolean };
  if (h.__ghostWatched) return;
  h.__ghostWatched = true;
  for (const name of ["pushState", "replaceState"] as const) {
    const original = h[name].bind(h);
    h[name] = (...args: Parameters<History["pushState"]>) => {
      original(...args);
      window.dispatchEvent(new Event(LOCATION_EVENT));
    };
  }
}

function subscribeLocation(onChange: () => void): () => void {
  watchHistory();
  window.addEventListener("popstate", onChange);
  window.addEventListener(LOCATION_EVENT, onChange);
  return () => {
    window.removeEventListener("popstate", onChange);
    window.removeEventListener(LOCATION_EVENT, onChange);
  };
}

/** The page address's "u" parameter (the default address when absent or empty). */
function useGhostParam(): string {
  const search = useSyncExternalStore(subscribeLocation, () => window.location.search);
  return new URLSearchParams(search).get("u")?.trim() || DEFAULT_GHOST_URL;
}

const HEADER_BUTTON =
  "rounded-lg border border-border bg-card px-3 py-1.5 text-xs font-semibold hover:bg-primary/10";

export function GhostPage() {
  // The query is read once the page runs in the browser.
  const [started, setStarted] = useState(false);
  useEffect(() => setStarted(true), []);
  if (!started) {
    return (
      <p data-testid="ghost-initializing" className="p-10 text-center text-sm opacity-70">
        Initializing Air-Gap Ghost Container...
      </p>
    );
  }
  return <GhostReader />;
}

function GhostReader() {
  const asked = useGhostParam();
  // A link followed inside counts only while "u" still says what it said then.
  const [followed, setFollowed] = useState<{ from: string; url: string } | null>(null);
  const url = followed && followed.from === asked ? followed.url : asked;
  const [copied, setCopied] = useState(false);
  useEffect(() => {
    if (!copied) return;
    const timer = setTimeout(() => setCopied(false), COPIED_MS);
    return () => clearTimeout(timer);
  }, [copied]);

  return (
    <div data-testid="ghost-page" data-url={url} className="flex min-h-full flex-1 flex-col">
      <header className="flex flex-wrap items-center justify-between gap-3 border-b border-border bg-card px-4 py-3">
        <div>
          <p className="text-sm font-bold tracking-wider text-emerald-600 dark:text-emerald-400">
            DISARMED BY TOVREN AIR-GAP GHOST PROTOCOL
          </p>
          <p className="text-xs opacity-75">
            100% Scripts, Cookies & Trackers Stripped • Home IP Cloaked
          </p>
        </div>
        <nav className="flex flex-wrap gap-2">
          <button
            type="button"
            className={HEADER_BUTTON}
            onClick={() =>
              void copyText(ghostLink(window.location, cloudOrigin, url)).then((ok) => {
                if (ok) setCopied(true);
              })
            }
          >
            {copied ? "Clean Link Copied!" : "Share Clean Link"}
          </button>
          <a className={HEADER_BUTTON} href="/browser">
            Open Full Browser
          </a>
          <a className={HEADER_BUTTON} href="/#downloads">
            Get Free 2.7 MB App
          </a>
        </nav>
      </header>
      <GhostView
        url={url}
        placement="page"
        onNavigate={(next) => setFollowed({ from: asked, url: next })}
      />
    </div>
  );
}
