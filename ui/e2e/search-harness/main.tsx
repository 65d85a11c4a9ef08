// A stand-in for the browser page around the search views: an address field, the tab's query
// and run counter, and the window address's "q" and "tab", as the browser page keeps them.
import { useState } from "react";
import { createRoot } from "react-dom/client";
import { EmotionProvider, SearchProvider, SearchView } from "../../features/search";
import "../../styles/app.css";

declare global {
  interface Window {
    __opened: string[];
  }
}
window.__opened = [];

const params = new URLSearchParams(location.search);
const loadQuery = params.get("q") || params.get("query") || "";

function replaceAddress(change: (p: URLSearchParams) => void) {
  const p = new URLSearchParams(location.search);
  change(p);
  const search = p.toString();
  history.replaceState(null, "", location.pathname + (search ? "?" + search : ""));
}

function Page() {
  const [query, setQuery] = useState(loadQuery);
  const [run, setRun] = useState(loadQuery ? 1 : 0);
  const [view, setView] = useState<"search" | "analytics" | "maps">("search");
  const [address, setAddress] = useState(loadQuery);

  function executeSearch(q: string) {
    setQuery(q);
    setAddress(q);
    setView("search");
    setRun((n) => n + 1);
    replaceAddress((p) => {
      p.set("q", q);
      p.delete("view");
    });
  }

  return (
    <div className="flex min-h-screen flex-col">
      <form
        onSubmit={(e) => {
          e.preventDefault();
          if (address.trim()) executeSearch(address.trim());
        }}
      >
        <input
          data-testid="omnibox"
          aria-label="Address"
          value={address}
          onChange={(e) => setAddress(e.target.value)}
        />
      </form>
      <SearchView
        query={query}
        appView={view}
        searchRun={run}
        initialResultMode={params.get("tab") ?? ""}
        executeSearch={executeSearch}
        openSearchHome={() => {
          setQuery("");
          setAddress("");
          setView("search");
          replaceAddress((p) => ["q", "query", "tab", "view"].forEach((k) => p.delete(k)));
        }}
        openFinance={() => setView("analytics")}
        openMaps={() => setView("maps")}
        setResultMode={(mode) =>
          replaceAddress((p) => (mode === "search-engine" ? p.delete("tab") : p.set("tab", mode)))
        }
        openInNewTab={(url) => window.__opened.push(url)}
      />
    </div>
  );
}

createRoot(document.getElementById("root")!).render(
  <SearchProvider>
    <EmotionProvider>
      <Page />
    </EmotionProvider>
  </SearchProvider>,
);
