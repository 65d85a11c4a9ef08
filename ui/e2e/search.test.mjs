// The search views in a real browser, inside a small stand-in for the browser page (address
// field, the tab's query and run counter, the window address), with a mock native bridge and a
// mock cloud. Nothing leaves the machine: every other request is refused.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";
import { startStaticServer } from "../scripts/static-server.mjs";
import { CHROMIUM_ARGS } from "./harness.mjs";
import { buildSearchHarness, MOCK_SHELL } from "./search-harness/build.mjs";

const ui = resolve(fileURLToPath(import.meta.url), "../..");
let dir;
let server;
let browser;

before(async () => {
  dir = mkdtempSync(join(tmpdir(), "tovren-search-e2e-"));
  await buildSearchHarness(ui, dir);
  server = await startStaticServer(dir);
  browser = await chromium.launch({ executablePath: "/usr/bin/chromium", args: CHROMIUM_ARGS });
});

after(async () => {
  await browser?.close();
  await server?.close();
  if (dir) rmSync(dir, { recursive: true, force: true });
});

/** A fresh page on the harness; `shell` configures the mock bridge (see MOCK_SHELL). */
async function withPage(fn, { shell = {}, path = "/", serve = () => undefined } = {}) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 900 } });
  await context.addInitScript(MOCK_SHELL, shell);
  await context.route("**/*", (route) => {
    const url = route.request().url();
    if (url.startsWith(server.origin)) return route.continue();
    const answer = serve(url, route.request());
    if (answer) return route.fulfill(answer);
    if (url.startsWith("http://cloud.test/"))
      return route.fulfill({ status: 404, contentType: "application/json", body: "{}" });
    return route.abort();
  });
  const page = await context.newPage();
  const errors = [];
  page.on("pageerror", (e) => errors.push(e));
  try {
    await page.goto(server.origin + path);
    await fn(page);
    assert.deepEqual(errors, [], "no uncaught page errors");
  } finally {
    await context.close();
  }
}

const searches = (page) =>
  page.evaluate(() =>
    window.__calls.filter(([c]) => c === "tovren_search").map(([, a]) => a.query),
  );
const titles = (page) => page.locator('[data-testid="result"] a').allTextContents();
const param = (page, key) => new URL(page.url()).searchParams.get(key);
// The browser page writes its window address when it is next idle: the address's `key` once it
// reads `want` (or after 3 s, when the assertion then fails).
async function settledParam(page, key, want) {
  await page
    .waitForFunction(([k, v]) => new URLSearchParams(location.search).get(k) === v, [key, want], {
      timeout: 3000,
    })
    .catch(() => {});
  return param(page, key);
}

async function omnibox(page, text) {
  await page.getByTestId("omnibox").fill(text);
  await page.getByTestId("omnibox").press("Enter");
}

describe("search views", () => {
  it("searches from the address field, shows the results and keeps the mode in the address", async () => {
    await withPage(async (page) => {
      await page.getByTestId("search-home").waitFor();
      await omnibox(page, "photosynthesis");
      await page.getByTestId("result").first().waitFor();
      assert.deepEqual(await titles(page), [
        "photosynthesis result 0",
        "photosynthesis result 1",
        "photosynthesis result 2",
      ]);
      assert.equal(param(page, "q"), "photosynthesis");
      assert.match(await page.getByTestId("domain-chip").textContent(), /SCIENTIFIC INTELLIGENCE/);

      await page.getByRole("tab", { name: "News" }).click();
      await page.getByText("Live Global News Wire").waitFor();
      await page.getByText("photosynthesis headline").waitFor();
      assert.equal(param(page, "tab"), "news");

      await page.getByRole("tab", { name: "Search", exact: true }).click();
      await page.getByTestId("results-list").waitFor();
      assert.equal(param(page, "tab"), null);

      // A result opens through the page (a new tab of the browser), not in this window.
      await page.getByText("photosynthesis result 1").click();
      assert.deepEqual(await page.evaluate(() => window.__opened), [
        "https://example.com/photosynthesis/1",
      ]);
    });
  });

  it('runs "q" on load once, without correction, in the mode "tab" names', async () => {
    await withPage(
      async (page) => {
        await page.getByTestId("news-view").waitFor();
        await page.getByText("elon mussk headline").waitFor();
        await page.waitForTimeout(300);
        assert.deepEqual(await searches(page), ["elon mussk"]);
        assert.equal(await page.getByTestId("correction-banner").count(), 0);
      },
      { path: "/?q=elon%20mussk&tab=news" },
    );
  });

  it("searches the canonical name for a misspelt alias, and the original on override", async () => {
    await withPage(async (page) => {
      await omnibox(page, "barak obama");
      await page.getByTestId("correction-banner").waitFor();
      assert.match(
        await page.getByTestId("correction-banner").textContent(),
        /Showing results forBarack Obama\. Search instead forbarak obamaAuto-Corrected/,
      );
      assert.equal((await titles(page))[0], "Barack Obama result 0");
      await page
        .getByTestId("correction-banner")
        .getByRole("button", { name: "barak obama" })
        .click();
      await page.getByText("barak obama result 0").waitFor();
      assert.equal(await page.getByTestId("correction-banner").count(), 0);
      assert.deepEqual(await searches(page), ["Barack Obama", "barak obama"]);
    });
  });

  it("runs the home's sample searches without correction", async () => {
    await withPage(async (page) => {
      await page.getByRole("button", { name: "🧮 15% of 2450" }).click();
      await page.getByTestId("instant-card").waitFor();
      assert.match(await page.getByTestId("instant-card").textContent(), /15% of 2,450 =367\.5/);
      assert.deepEqual(await searches(page), ["15% of 2450"]);
    });
  });

  it("never opens the suggestion panel for two letters", async () => {
    await withPage(async (page) => {
      const bar = page.getByTestId("search-input");
      await bar.fill("ab");
      await page.waitForTimeout(500);
      assert.equal(await page.getByTestId("suggestions").count(), 0);
      await bar.fill("abc");
      await page.getByText("abc facts").waitFor();
      const predicted = await page.evaluate(() =>
        window.__calls.filter(([c]) => c === "tovren_predictive_search").map(([, a]) => a.query),
      );
      assert.deepEqual(predicted, ["abc"]);
    });
  });

  it("never lets a late answer for an earlier query replace the current one", async () => {
    await withPage(
      async (page) => {
        await omnibox(page, "first query");
        await omnibox(page, "second query");
        await page.getByText("second query result 0").waitFor();
        await page.waitForTimeout(800);
        assert.deepEqual(await titles(page), [
          "second query result 0",
          "second query result 1",
          "second query result 2",
        ]);
      },
      { shell: { delays: { "first query": 500 } } },
    );
  });

  it("shows exactly the five fallback links when the native search is empty and every source fails", async () => {
    await withPage(
      async (page) => {
        await omnibox(page, "zyxwv quasar");
        await page.getByTestId("result").first().waitFor({ timeout: 8_000 });
        assert.deepEqual(
          await page
            .locator('[data-testid="result"] [class*="rounded-full"]')
            .evaluateAll((els) =>
              els.map((e) => e.textContent).filter((t) => !/Ad-Free|Educational|Verified/.test(t)),
            ),
          [
            "Universal Reference",
            "Wiktionary Lexicon",
            "Google News Wire",
            "ArXiv Science Archive",
            "PubMed NCBI",
          ],
        );
      },
      { shell: { empty: true } },
    );
  });

  it("asks for a search's AI overview once, for its card and its summary together", async () => {
    await withPage(
      async (page) => {
        await omnibox(page, "tides");
        await page.getByTestId("ai-overview").getByText("Tides follow the moon.").waitFor();
        // The summary is built in the background after the results' frame.
        await page.waitForTimeout(500);
        const asked = await page.evaluate(
          () => window.__calls.filter(([c]) => c === "tovren_ai_overview").length,
        );
        assert.equal(asked, 1);
      },
      { shell: { overview: { directAnswer: "Tides follow the moon.", keyPoints: [] } } },
    );
  });
});

describe("public services beyond the cloud", () => {
  // A 1×1 PNG for map tiles.
  const PNG = Buffer.from(
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAQAAAC1HAwCAAAAC0lEQVR42mNkYAAAAAYAAjCB0C8AAAAASUVORK5CYII=",
    "base64",
  );

  it("draws a real map with OpenStreetMap tiles sent without a referrer, and finds the place", async () => {
    const tiles = [];
    const serve = (url, request) => {
      if (url.startsWith("https://nominatim.openstreetmap.org/search?")) {
        assert.match(url, /[?&]q=Ibiza(&|$)/);
        return {
          contentType: "application/json",
          body: JSON.stringify([
            { display_name: "Ibiza, Balearic Islands, Spain", lat: "38.98", lon: "1.43" },
          ]),
        };
      }
      if (url.startsWith("https://tile.openstreetmap.org/")) {
        tiles.push(request.headers()["referer"] ?? null);
        return { contentType: "image/png", body: PNG };
      }
      return undefined;
    };
    await withPage(
      async (page) => {
        await omnibox(page, "Ibiza");
        await page.getByRole("tab", { name: "Vellum" }).click();
        await page.getByText("Ibiza, Balearic Islands, Spain").waitFor();
        await page.locator(".leaflet-container path.leaflet-interactive").waitFor();
        await page.waitForFunction(
          () => document.querySelectorAll(".leaflet-tile-loaded").length > 0,
        );
        assert.ok(tiles.length > 0, "tiles were asked for");
        assert.deepEqual([...new Set(tiles)], [null], "no tile request carries a referrer");
      },
      { serve },
    );
  });

  it("falls back to the free dictionary without the cloud, and the finance view says it has no data", async () => {
    const serve = (url) =>
      url === "https://api.dictionaryapi.dev/api/v2/entries/en/serendipity"
        ? {
            contentType: "application/json",
            body: JSON.stringify([
              {
                word: "serendipity",
                phonetic: "/ˌsɛɹ.ənˈdɪp.ɪ.ti/",
                origin: "Coined by Horace Walpole in 1754.",
                meanings: [
                  {
                    partOfSpeech: "noun",
                    definitions: [
                      { definition: "A combination of events which have come about by chance." },
                    ],
                    synonyms: ["chance", "fluke"],
                  },
                ],
              },
            ]),
          }
        : undefined;
    await withPage(
      async (page) => {
        await omnibox(page, "serendipity");
        await page.getByRole("tab", { name: "Dictionary" }).click();
        const card = page.getByTestId("dictionary-card");
        await card
          .getByText("A combination of events which have come about by chance.")
          .first()
          .waitFor();
        assert.match(await card.textContent(), /Etymology: Coined by Horace Walpole in 1754\./);
        assert.match(await card.textContent(), /Synonyms: chance, fluke/);
        await page.getByRole("tab", { name: "Pro Finance" }).click();
        await page.getByText(/which is not reachable right now/).waitFor();
      },
      { serve },
    );
  });
});

// The same views inside the real browser page of the built site (when `npm run e2e` gives one).
const SITE = process.env.TOVREN_E2E_SITE;
describe("inside the browser page", { skip: !SITE && "no built site" }, () => {
  let siteServer;
  before(async () => {
    siteServer = await startStaticServer(SITE);
  });
  after(async () => {
    await siteServer?.close();
  });

  // Requests that left the site, refused; `fn` gets the list.
  async function onSite(fn, path = "/") {
    const context = await browser.newContext({ viewport: { width: 1280, height: 900 } });
    await context.addInitScript(MOCK_SHELL, {});
    const outside = [];
    await context.route(
      (u) => !u.href.startsWith(siteServer.origin),
      (route) => {
        outside.push(route.request().url());
        return route.abort();
      },
    );
    const page = await context.newPage();
    const errors = [];
    page.on("pageerror", (e) => errors.push(e));
    try {
      await page.goto(siteServer.origin + path);
      await fn(page, outside);
      assert.deepEqual(errors, [], "no uncaught page errors");
    } finally {
      await context.close();
    }
  }

  it("searches from the omnibox and opens a result in a new web-view tab", async () => {
    await onSite(async (page, outside) => {
      await page.getByTestId("search-home").waitFor();
      await omnibox(page, "kepler orbit");
      await page.getByText("kepler orbit result 0").waitFor();
      // A site built without a cloud service has its origin under .invalid, which never
      // resolves: the search goes straight to the native one instead of waiting for the cloud.
      const asked = outside.filter((u) => {
        const { hostname, pathname } = new URL(u);
        return hostname.endsWith(".invalid") && pathname === "/api/search";
      });
      assert.deepEqual(asked, []);
      assert.equal(await settledParam(page, "q", "kepler orbit"), "kepler orbit");
      await page.getByRole("tab", { name: "Web Sources" }).click();
      await page.getByTestId("web-sources-view").waitFor();
      assert.equal(await settledParam(page, "tab", "web-sources"), "web-sources");
      await page.getByRole("tab", { name: "Search", exact: true }).click();
      const before = await page.getByTestId("tab-title").count();
      await page.getByText("kepler orbit result 2").click();
      await page.waitForFunction(
        (n) => document.querySelectorAll('[data-testid="tab-title"]').length === n + 1,
        before,
      );
      const placed = await page.evaluate(() =>
        window.__calls.filter(([c]) => c === "sync_tab_webview").map(([, a]) => a.bounds.url),
      );
      assert.ok(placed.includes("https://example.com/kepler-orbit/2"), String(placed));
    });
  });

  it('opens on "q" and "tab" from the page address and runs the search once', async () => {
    await onSite(async (page) => {
      await page.getByTestId("news-view").waitFor();
      await page.getByText("photosynthesis headline").waitFor();
      await page.waitForTimeout(300);
      assert.deepEqual(await searches(page), ["photosynthesis"]);
    }, "/?q=photosynthesis&tab=news");
  });
});
