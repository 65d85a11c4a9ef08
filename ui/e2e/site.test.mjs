// The built site in a real browser: routes, the head and boot scripts, the bridge seen from
// the page, and the offline shell of the web edition. Run through `npm run e2e`.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { chromium } from "playwright-core";
import { startStaticServer } from "../scripts/static-server.mjs";

const SITE = process.env.TOVREN_E2E_SITE;
if (!SITE) throw new Error("TOVREN_E2E_SITE is not set: run these tests with `npm run e2e`");

let server;
let browser;

before(async () => {
  server = await startStaticServer(SITE);
  browser = await chromium.launch({
    executablePath: "/usr/bin/chromium",
    headless: true,
    args: [
      "--no-sandbox",
      "--disable-gpu",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
      "--no-first-run",
    ],
  });
});

after(async () => {
  await browser?.close();
  await server?.close();
});

// A desktop-shell stand-in: the frozen bridge object with a recording invoke.
const MOCK_BRIDGE = () => {
  window.__calls = [];
  Object.defineProperty(window, "__TOVREN__", {
    value: Object.freeze({
      invoke(command, args) {
        window.__calls.push([command, args]);
        if (command === "get_network_shield_status") {
          return Promise.resolve({
            trackersBlocked: 4,
            paramsStripped: 2,
            dohQueries: 0,
            activeFilterRules: 95,
            engine: "x",
          });
        }
        return Promise.reject(`Command ${command} not found`);
      },
    }),
  });
};

async function withPage(fn, { shell = false, viewport = { width: 1280, height: 800 } } = {}) {
  const context = await browser.newContext({ viewport, serviceWorkers: "allow" });
  if (shell) await context.addInitScript(MOCK_BRIDGE);
  const page = await context.newPage();
  const errors = [];
  page.on("pageerror", (e) => errors.push(e));
  try {
    await fn(page, context);
    assert.deepEqual(errors, [], "no uncaught page errors");
  } finally {
    await context.close();
  }
}

describe("routes", () => {
  const routes = [
    ["/", "index", true],
    ["/browser", "browser", true],
    ["/browser/", "browser", true],
    ["/ghost", "ghost", false],
    ["/settings", "settings", false],
    ["/admin", "admin", false],
    ["/profile", "profile", false],
    ["/landing", "landing", false],
    ["/404", "404", false],
    // Unknown paths get the root page, which is the browser page.
    ["/nothing-here", "index", true],
  ];

  it("serves every route its page, with the browser page where it belongs", async () => {
    await withPage(async (page) => {
      for (const [path, name, browserPage] of routes) {
        await page.goto(server.origin + path);
        await page.locator(`main[data-page="${name}"]`).waitFor();
        const hasBrowser = await page.locator('[data-testid="browser-page"]').count();
        assert.equal(hasBrowser > 0, browserPage, `${path} shows the browser page: ${browserPage}`);
        // A hook read outside its provider would put the recovery card in place of the page.
        assert.equal(
          await page.getByText("Tovren Self-Healing Guard").count(),
          0,
          `${path} renders without the recovery card`,
        );
      }
    });
  });

  it("wears the stored palette on pages without the palette provider", async () => {
    await withPage(async (page) => {
      await page.goto(server.origin + "/404");
      await page.evaluate(() => localStorage.setItem("tovren_theme_preset_id", "neo-tokyo"));
      for (const path of ["/ghost", "/settings", "/landing", "/"]) {
        await page.goto(server.origin + path);
        await page.locator("main[data-page]").waitFor();
        const root = await page.evaluate(() => ({
          preset: document.documentElement.getAttribute("data-theme-preset"),
          dark: document.documentElement.classList.contains("dark"),
          primary: document.documentElement.style.getPropertyValue("--primary"),
        }));
        assert.deepEqual(root, { preset: "neo-tokyo", dark: true, primary: "280 85% 65%" }, path);
      }
    });
  });

  it("shows the not-found text at /404", async () => {
    await withPage(async (page) => {
      await page.goto(server.origin + "/404");
      await page.getByText("404: This page could not be found.", { exact: true }).waitFor();
    });
  });

  it("carries the common head on every page", async () => {
    await withPage(async (page) => {
      await page.goto(server.origin + "/settings");
      assert.equal(
        await page.title(),
        "TOVREN 2.0 — Keelstone Native Browser, Multi-Engine AI & Universal Plugins",
      );
      const head = await page.evaluate(() =>
        [...document.head.querySelectorAll("meta[name=theme-color], link[rel]")].map((el) =>
          el.tagName === "META"
            ? `theme-color ${el.getAttribute("content")}`
            : [
                el.getAttribute("rel"),
                el.getAttribute("href"),
                el.getAttribute("sizes") ?? el.getAttribute("title") ?? "",
              ]
                .join(" ")
                .trim(),
        ),
      );
      for (const want of [
        "theme-color #059669",
        "manifest /manifest.webmanifest",
        "icon /icons/tovren.ico?v=3.3.3 any",
        "icon /favicon.ico 16x16",
        "apple-touch-icon /icons/icon-192.png?v=3.3.3",
        "search /opensearch.xml Tovren Search",
      ]) {
        assert.ok(head.includes(want), `head has "${want}" (found: ${head.join(" | ")})`);
      }
    });
  });

  it('shows "/index.html" as "/" without a reload, keeping query and fragment', async () => {
    await withPage(async (page) => {
      const before = server.requests.length;
      await page.goto(server.origin + "/index.html?q=photosynthesis&tab=news#top");
      await page.locator('[data-testid="browser-page"]').waitFor();
      assert.equal(page.url(), server.origin + "/?q=photosynthesis&tab=news#top");
      const documents = server.requests
        .slice(before)
        .filter(
          (r) => (!r.path.startsWith("/_assets/") && r.path.endsWith(".html")) || r.path === "/",
        );
      assert.deepEqual(
        documents.map((r) => r.path),
        ["/index.html"],
      );
    });
  });
});

describe("theme boot", () => {
  it("paints dark first when no theme is stored", async () => {
    await withPage(async (page, context) => {
      await context.addInitScript(() => {
        window.__classes = [];
        // The root element may not exist yet: watch the whole document for its class.
        new MutationObserver((records) => {
          for (const r of records) {
            if (r.target === document.documentElement) window.__classes.push(r.target.className);
          }
        }).observe(document, { attributes: true, attributeFilter: ["class"], subtree: true });
      });
      await page.goto(server.origin + "/browser");
      await page.locator('[data-testid="browser-page"]').waitFor();
      const classes = await page.evaluate(() => window.__classes);
      assert.equal(classes[0], "dark", `first class applied: ${classes.join(" → ")}`);
      // Then the palette applies its default preset (a light one) and remembers it.
      await page.waitForFunction(
        () => document.documentElement.dataset.themePreset === "cyber-pearl",
      );
      assert.equal(await page.evaluate(() => localStorage.getItem("theme")), "light");
    });
  });
});

describe("inside the desktop shell", () => {
  it("sees the bridge, never registers the service worker and follows the window size", async () => {
    await withPage(
      async (page) => {
        await page.goto(server.origin + "/browser");
        const view = page.locator('[data-testid="browser-page"]');
        await view.waitFor();
        assert.equal(await view.getAttribute("data-native-shell"), "true");
        assert.equal(await view.getAttribute("data-form-factor"), "desktop");

        await page.setViewportSize({ width: 639, height: 800 });
        await page.waitForFunction(
          () =>
            document
              .querySelector('[data-testid="browser-page"]')
              ?.getAttribute("data-form-factor") === "iphone",
        );
        await page.waitForTimeout(300);
        const registrations = await page.evaluate(
          async () => (await navigator.serviceWorker.getRegistrations()).length,
        );
        assert.equal(registrations, 0);
      },
      { shell: true },
    );
  });
});

describe("service worker outside the shell", () => {
  it("answers offline from the shell cache, but never for POST or /api/", async () => {
    await withPage(async (page) => {
      await page.goto(server.origin + "/browser");
      // Installed (shell cached), active and in control of this page.
      await page.evaluate(async () => {
        await navigator.serviceWorker.ready;
        if (!navigator.serviceWorker.controller) {
          await new Promise((done) =>
            navigator.serviceWorker.addEventListener("controllerchange", done, { once: true }),
          );
        }
      });

      const cached = await page.evaluate(async () => {
        const cache = await caches.open("tovren-v2-shell");
        // A planted entry under /api/ must never be answered from.
        await cache.put("/api/ping", new Response(JSON.stringify({ live: false })));
        return (await cache.keys()).map((r) => new URL(r.url).pathname).sort();
      });
      assert.deepEqual(cached, [
        "/api/ping",
        "/browser",
        "/icons/icon-192.png",
        "/icons/icon-512.png",
        "/manifest.webmanifest",
      ]);

      // Online, the network answers.
      assert.deepEqual(await page.evaluate(async () => (await fetch("/api/ping")).json()), {
        live: true,
      });

      server.setOffline(true);
      try {
        const results = await page.evaluate(async () => {
          const settle = (p) =>
            p.then(
              async (r) => `status ${r.status}: ${await r.text()}`,
              () => "network error",
            );
          return {
            ghost: await settle(fetch("/ghost")),
            api: await settle(fetch("/api/ping")),
            post: await settle(fetch("/ghost", { method: "POST", body: "x" })),
          };
        });
        assert.match(results.ghost, /^status 200: /);
        assert.match(
          results.ghost,
          /\/_assets\/browser-[^"]+\.js/,
          "the cached /browser page answers for /ghost",
        );
        assert.equal(results.api, "network error");
        assert.equal(results.post, "network error");

        // A navigation gets the same cached shell.
        const response = await page.goto(server.origin + "/ghost");
        assert.match(await response.text(), /\/_assets\/browser-[^"]+\.js/);
      } finally {
        server.setOffline(false);
      }
    });
  });
});
