// Builds the search views' stand-in page (index.html + main.tsx here) into a folder, with the
// cloud at "http://cloud.test" so that tests answer for it, and gives the mock native shell.
import { build } from "vite";
import react from "@vitejs/plugin-react";
import tailwindcss from "@tailwindcss/vite";
import { join } from "node:path";

export async function buildSearchHarness(ui, outDir) {
  await build({
    configFile: false,
    root: join(ui, "e2e/search-harness"),
    base: "/",
    logLevel: "warn",
    plugins: [react(), tailwindcss()],
    define: {
      __TOVREN_CLOUD_ORIGIN__: JSON.stringify("http://cloud.test"),
      __TOVREN_FORM_FACTOR__: JSON.stringify(""),
    },
    build: { outDir, emptyOutDir: true, modulePreload: { polyfill: false } },
  });
}

/**
 * Init script: the desktop shell's frozen bridge object, answering the search commands at once
 * (or after `delays[query]` ms); `empty` makes every list empty; `overview` is the AI overview
 * answered for every query (none by default). Calls are kept in __calls.
 */
export function MOCK_SHELL(config) {
  const { delays = {}, empty = false, overview = null } = config || {};
  window.__calls = [];
  const slug = (q) => q.toLowerCase().replace(/[^a-z0-9]+/g, "-");
  const answer = (command, args) => {
    const q = String(args.query ?? "");
    switch (command) {
      case "tovren_search":
        return empty
          ? []
          : [0, 1, 2].map((i) => ({
              id: "r" + i,
              title: q + " result " + i,
              url: "https://example.com/" + slug(q) + "/" + i,
              description: "About " + q + " (" + i + ")",
              engine: ["Wikipedia", "DuckDuckGo", "GitHub"][i],
              isEducational: i === 0,
              isOfficial: i === 0,
              hasExpertValidation: true,
              engagement: 90,
              communityRating: 4.8,
              hasAds: false,
              isSecure: true,
              trendScore: 0.9,
              score: 95 - i,
              constitutionalScore: 98,
              verificationStatus: "verified",
            }));
      case "tovren_predictive_search":
        return { suggestions: [q + " facts"], instantAnswer: null };
      case "tovren_news":
        return empty
          ? []
          : [
              {
                id: "gnews_0",
                title: q + " headline",
                source: "Wire",
                date: "Sat, 12 Dec 2026 10:00",
                description: "News about " + q,
                url: "https://news.example/" + slug(q),
                category: "Global Wire",
              },
            ];
      case "tovren_ai_overview":
        return overview;
      case "tovren_images":
      case "tovren_videos":
      case "tovren_web_sources":
        return [];
      default:
        if (/_tab_webviews?$/.test(command) || command === "get_native_telemetry") return null;
        throw "Command " + command + " not found";
    }
  };
  Object.defineProperty(window, "__TOVREN__", {
    value: Object.freeze({
      invoke(command, args = {}) {
        window.__calls.push([command, args]);
        const wait = delays[args.query] ?? 0;
        return new Promise((resolve, reject) => {
          const reply = () => {
            try {
              resolve(answer(command, args));
            } catch (e) {
              reject(e);
            }
          };
          if (wait > 0) setTimeout(reply, wait);
          else reply();
        });
      },
      on() {
        return () => {};
      },
    }),
  });
}
