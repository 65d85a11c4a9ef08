// The head every page carries, and the two scripts that run before the page framework.

export const PAGE_TITLE =
  "TOVREN 2.0 — Keelstone Native Browser, Multi-Engine AI & Universal Plugins";
export const THEME_COLOR = "#059669";

export interface HeadTag {
  tag: string;
  attrs?: Record<string, string>;
  children?: string;
}

/**
 * "/index.html" is shown as "/" (same query and fragment) without a reload, so the address
 * bar and later history entries never carry the file name.
 */
export const INDEX_REWRITE_SCRIPT = `(function(){try{var l=window.location;if(l.pathname==="/index.html"){window.history.replaceState(window.history.state,"","/"+l.search+l.hash)}}catch(e){}})();`;

/**
 * Applies the stored colour scheme before the first paint: "light" or "dark" as stored,
 * "system" following the operating system, dark when nothing (or nothing known) is stored.
 */
export const THEME_BOOT_SCRIPT = `(function(){var d=document.documentElement,t=null,m="dark";try{t=window.localStorage.getItem("theme")}catch(e){}if(t==="light"||t==="dark"){m=t}else if(t==="system"){try{m=window.matchMedia("(prefers-color-scheme: dark)").matches?"dark":"light"}catch(e){}}d.classList.remove(m==="dark"?"light":"dark");d.classList.add(m);d.style.colorScheme=m})();`;

export function headTags(): HeadTag[] {
  return [
    { tag: "title", children: PAGE_TITLE },
    { tag: "meta", attrs: { name: "theme-color", content: THEME_COLOR } },
    { tag: "link", attrs: { rel: "manifest", href: "/manifest.webmanifest" } },
    { tag: "link", attrs: { rel: "icon", href: "/icons/tovren.ico?v=3.3.3", sizes: "any" } },
    { tag: "link", attrs: { rel: "icon", href: "/favicon.ico", sizes: "16x16" } },
    { tag: "link", attrs: { rel: "apple-touch-icon", href: "/icons/icon-192.png?v=3.3.3" } },
    {
      tag: "link",
      attrs: {
        rel: "search",
        type: "application/opensearchdescription+xml",
        title: "Tovren Search",
        href: "/opensearch.xml",
      },
    },
    { tag: "script", children: INDEX_REWRITE_SCRIPT },
    { tag: "script", children: THEME_BOOT_SCRIPT },
  ];
}
