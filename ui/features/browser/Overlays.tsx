// What the page draws over everything: the open overlay (a registered dialog or panel, or the
// built-in downloads list) and the command palette.
import { useEffect, useMemo, useRef, useState, useSyncExternalStore } from "react";
import { filterPalette, paletteEnter, type PaletteAction } from "./palette";
import { overlays, type OverlayDefinition } from "./plugins";
import { browser, useBrowser } from "./store";

function useOverlays(): readonly OverlayDefinition[] {
  return useSyncExternalStore(overlays.subscribe, overlays.list, overlays.list);
}

function formatBytes(n: number): string {
  if (n < 1024) return n + " B";
  if (n < 1024 * 1024) return (n / 1024).toFixed(1) + " KB";
  return (n / 1024 / 1024).toFixed(1) + " MB";
}

function DialogFrame({
  title,
  onClose,
  children,
}: {
  title: string;
  onClose: () => void;
  children: React.ReactNode;
}) {
  return (
    <div
      className="fixed inset-0 z-40 flex items-center justify-center bg-black/50 p-4"
      onMouseDown={(e) => {
        if (e.target === e.currentTarget) onClose();
      }}
    >
      <div
        role="dialog"
        aria-modal="true"
        aria-label={title}
        data-testid="overlay-dialog"
        className="flex max-h-[90vh] w-full max-w-3xl flex-col overflow-hidden rounded-2xl border border-border bg-card text-card-foreground shadow-2xl"
      >
        <header className="flex items-center justify-between border-b border-border px-4 py-2">
          <h2 className="text-sm font-semibold">{title}</h2>
          <button
            type="button"
            aria-label="Close"
            data-testid="overlay-close"
            onClick={onClose}
            className="rounded px-2 hover:bg-foreground/10"
          >
            ×
          </button>
        </header>
        <div className="min-h-0 flex-1 overflow-auto p-4">{children}</div>
      </div>
    </div>
  );
}

function DownloadsList() {
  const downloads = useBrowser((s) => s.downloads);
  if (downloads.length === 0) return <p className="text-sm opacity-70">No downloads yet.</p>;
  return (
    <ul className="space-y-2" data-testid="downloads-list">
      {downloads.map((d) => (
        <li key={d.id} className="rounded-lg border border-border p-3 text-sm">
          <div className="flex items-center gap-2">
            <span className="min-w-0 flex-1 truncate font-medium">{d.fileName || d.url}</span>
            <span className="text-xs opacity-70">{d.state}</span>
          </div>
          <div className="mt-1 text-xs opacity-70">
            {formatBytes(d.receivedBytes) +
              (d.totalBytes ? " of " + formatBytes(d.totalBytes) : "")}
          </div>
          {d.state === "running" && d.totalBytes > 0 && (
            <div className="mt-1 h-1 rounded bg-foreground/10">
              <div
                className="h-1 rounded bg-primary"
                style={{ width: `${Math.round((d.receivedBytes / d.totalBytes) * 100)}%` }}
              />
            </div>
          )}
          <div className="mt-2 flex gap-2">
            {d.state === "running" && (
              <button
                type="button"
                className="rounded border border-border px-2 py-0.5 text-xs"
                onClick={() => browser.cancelDownload(d.id)}
              >
                Cancel
              </button>
            )}
            {d.state === "finished" && d.path && (
              <a
                className="rounded border border-border px-2 py-0.5 text-xs"
                href={"file://" + d.path.slice(0, d.path.lastIndexOf("/") + 1)}
                target="_blank"
                rel="noopener noreferrer"
              >
                Open Folder
              </a>
            )}
          </div>
        </li>
      ))}
    </ul>
  );
}

/** The open overlay, framed unless it draws itself. */
export function OverlayHost() {
  const open = useBrowser((s) => s.overlay);
  const list = useOverlays();
  if (!open) return null;
  const close = () => browser.setOverlay(null);
  if (open.id === "downloads" && !list.some((o) => o.id === "downloads")) {
    return (
      <DialogFrame title="Downloads" onClose={close}>
        <DownloadsList />
        <p className="mt-3 border-t border-border pt-3 text-sm">
          <a href="/landing" target="_blank" rel="noopener" className="text-primary underline">
            Tovren Browser editions for download
          </a>
        </p>
      </DialogFrame>
    );
  }
  const def = list.find((o) => o.id === open.id);
  if (!def) {
    return (
      <DialogFrame title="Not available" onClose={close}>
        <p className="text-sm opacity-70">This panel is not part of this build.</p>
      </DialogFrame>
    );
  }
  const content = def.render({ close, params: open.params });
  if (def.frame === "bare") return <>{content}</>;
  return (
    <DialogFrame title={def.title} onClose={close}>
      {content}
    </DialogFrame>
  );
}

/** The floating panel, drawn in its own layer above the content without hiding the web view. */
export function FloatingHost() {
  const open = useBrowser((s) => s.floating);
  const list = useOverlays();
  const def = open && list.find((o) => o.id === open.id);
  if (!open || !def) return null;
  return <>{def.render({ close: () => browser.closeFloating(), params: open.params })}</>;
}

// ---- Command palette ------------------------------------------------------------------------

interface Action extends PaletteAction {
  run: () => void;
}

const overlay =
  (id: string, params: unknown = null) =>
  () =>
    browser.setOverlay({ id, params });

/** The palette's fixed actions, in order, followed by other registered overlays. */
function paletteActions(registered: readonly OverlayDefinition[]): Action[] {
  const fixed: Action[] = [
    {
      id: "agent",
      title: "Hermes Agent Hub",
      subtitle: "AI sidecar, SKILL.md agents",
      shortcut: "Ctrl+J",
      run: () => browser.openSidePanel("agent"),
    },
    {
      id: "studio",
      title: "Tovren Studio",
      subtitle: "Files, notes, developer tools",
      shortcut: "Ctrl+Shift+S",
      run: overlay("studio", { tab: "files" }),
    },
    {
      id: "find",
      title: "Find in Page & Reader Typography",
      shortcut: "Alt+F",
      run: () => browser.toggleFind(),
    },
    {
      id: "dock",
      title: "Live TV & Focus Timer Dock",
      shortcut: "Alt+M",
      run: overlay("dock"),
    },
    {
      id: "home",
      title: "Tovren Universal Search",
      subtitle: "Search home",
      shortcut: "Home",
      run: () => browser.openOwnView("search"),
    },
    {
      id: "finance",
      title: "Tovren Institutional Finance Terminal",
      subtitle: "Tickers, markets (NVDA)",
      run: () => browser.openOwnView("analytics"),
    },
    {
      id: "maps",
      title: "Vellum Keelstone GIS Maps",
      subtitle: "Places (Ibiza)",
      run: () => browser.openOwnView("maps"),
    },
    {
      id: "appstore",
      title: "Tovren App Store & MV3 Extensions",
      run: overlay("appstore"),
    },
    {
      id: "vault",
      title: "Zuvezadevozuz E2EE Sync & VirtualLock Vault",
      run: overlay("vault"),
    },
    {
      id: "wallet",
      title: "Le Diduzer 80/10/5/5 Ethical Attention Wallet",
      run: overlay("wallet"),
    },
    {
      id: "ghost",
      title: "Toggle Ghost Air-Gap Default",
      subtitle: "Typed addresses open disarmed, or raw",
      run: () => browser.toggleGhostDefault(),
    },
    {
      id: "split",
      title: "Toggle Dual Split-Screen Workspace",
      run: () => browser.toggleSplit(),
    },
    {
      id: "import",
      title: "1-Click Chrome / Safari Bookmark Importer",
      run: overlay("import"),
    },
    {
      id: "wipe",
      title: "Emergency Session & VirtualLock Zeroize",
      run: () => void browser.emergencyWipe(),
    },
  ];
  const taken = new Set(fixed.map((a) => a.id));
  const extra = registered
    .filter((o) => o.inPalette !== false && !taken.has(o.id))
    .sort((a, b) => (a.order ?? 100) - (b.order ?? 100))
    .map((o) => ({
      id: o.id,
      title: o.title,
      subtitle: o.subtitle,
      shortcut: o.shortcut,
      run: overlay(o.id),
    }));
  // The wipe stays last.
  return [...fixed.slice(0, -1), ...extra, fixed[fixed.length - 1]!];
}

export function CommandPalette() {
  const open = useBrowser((s) => s.palette);
  const registered = useOverlays();
  const actions = useMemo(() => paletteActions(registered), [registered]);
  const [input, setInput] = useState("");
  const inputRef = useRef<HTMLInputElement>(null);

  useEffect(() => {
    if (open) {
      setInput("");
      inputRef.current?.focus();
    }
  }, [open]);

  if (!open) return null;
  const rows = filterPalette(actions, input);
  const close = () => browser.setPalette(false);
  const run = (a: Action) => {
    close();
    a.run();
  };
  const search = (q: string) => {
    close();
    browser.executeSearch(q);
  };

  return (
    <div
      className="fixed inset-0 z-50 flex items-start justify-center bg-black/40 p-4 pt-[12vh]"
      onMouseDown={(e) => {
        if (e.target === e.currentTarget) close();
      }}
    >
      <div
        role="dialog"
        aria-label="Command palette"
        data-testid="command-palette"
        className="w-full max-w-xl overflow-hidden rounded-2xl border border-border bg-card text-card-foreground shadow-2xl"
      >
        <input
          ref={inputRef}
          value={input}
          onChange={(e) => setInput(e.target.value)}
          onKeyDown={(e) => {
            if (e.key !== "Enter") return;
            e.preventDefault();
            const d = paletteEnter(actions, input);
            if (d.kind === "action") run(d.action);
            else if (d.kind === "search") search(d.query);
          }}
          placeholder="Type a command, ticker (NVDA), place (Ibiza), word, or search query..."
          className="w-full border-b border-border bg-transparent px-4 py-3 text-sm outline-none"
        />
        <ul className="max-h-[50vh] overflow-auto py-1 text-sm">
          {input.trim() && (
            <li>
              <button
                type="button"
                className="w-full px-4 py-2 text-left hover:bg-foreground/10"
                onClick={() => search(input.trim())}
              >
                {"Search Tovren for “" + input.trim() + "”"}
              </button>
            </li>
          )}
          {rows.map((a) => (
            <li key={a.id}>
              <button
                type="button"
                data-testid={"palette-" + a.id}
                className="flex w-full items-center gap-3 px-4 py-2 text-left hover:bg-foreground/10"
                onClick={() => run(a)}
              >
                <span className="min-w-0 flex-1">
                  <span className="block truncate">{a.title}</span>
                  {a.subtitle && (
                    <span className="block truncate text-xs opacity-60">{a.subtitle}</span>
                  )}
                </span>
                {a.shortcut && (
                  <kbd className="rounded border border-border px-1.5 text-xs opacity-70">
                    {a.shortcut}
                  </kbd>
                )}
              </button>
            </li>
          ))}
        </ul>
        <footer className="border-t border-border px-4 py-2 text-[11px] leading-5 opacity-70">
          <div>Alt+T New Tab • Alt+W Close • Alt+Shift+T Reopen</div>
          <div>Ctrl+L Omnibar • Ctrl+J AI Sidecar • Alt+1..4 Workspaces</div>
        </footer>
      </div>
    </div>
  );
}
