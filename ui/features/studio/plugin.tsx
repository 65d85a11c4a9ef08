// The studio in the browser page, loaded only when first opened.
import { lazy, Suspense } from "react";
import { getBrowserState, registerOverlay, selectActiveTab } from "../browser";

const loadStudio = () => import("./StudioDialog");
const StudioDialog = lazy(loadStudio);

// Fetch the studio's code once the page is idle, so that even its first opening is quick.
if (typeof window !== "undefined") {
  const idle = window.requestIdleCallback ?? ((fn: () => void) => window.setTimeout(fn, 2000));
  idle(() => void loadStudio());
}

function tabFromParams(params: unknown): "files" | "notebook" | "capture" | "devtools" {
  const tab = params && typeof params === "object" ? (params as { tab?: unknown }).tab : undefined;
  if (tab === "developer" || tab === "devtools") return "devtools";
  return tab === "notebook" || tab === "capture" ? tab : "files";
}

registerOverlay({
  id: "studio",
  title: "Keelstone Studio",
  subtitle: "EXIF cleaner, QR, notebook, capture and developer lab",
  shortcut: "Ctrl+Shift+S",
  toolbarLabel: "⚗",
  order: 30,
  render: ({ params }) => {
    const state = getBrowserState();
    const tab = selectActiveTab(state);
    const activeUrl = tab?.mode === "webview" ? tab.url : "";
    return (
      <Suspense fallback={<p className="p-4 text-sm opacity-70">Loading studio…</p>}>
        <StudioDialog
          initialTab={tabFromParams(params)}
          activeUrl={activeUrl}
          context={{
            workspaceId: state.tabs.activeWorkspace,
            title: tab?.mode === "webview" ? tab.title : undefined,
            query: tab?.query || undefined,
            url: activeUrl || undefined,
          }}
        />
      </Suspense>
    );
  },
});
