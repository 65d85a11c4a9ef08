// The browser page in a real browser with a stand-in for the desktop shell: a bridge that
// records every command and can send native events. Run through `npm run e2e`.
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

// The desktop shell's bridge object: `invoke` records [command, args] and answers what the
// native side would; `on` keeps handlers so that the test can send events with __emit.
const MOCK_SHELL = () => {
  window.__calls = [];
  window.__handlers = {};
  const answers = {
    get_native_telemetry: {
      memoryMb: 321.4,
      cpuUsagePercent: 1,
      activeWebviews: 1,
      os: "linux",
      arch: "x86_64",
      engine: "WebKitGTK",
    },
    find_in_tab_webview: 3,
  };
  window.__emit = (name, data) => {
    for (const h of window.__handlers[name] ?? []) h(data);
  };
  Object.defineProperty(window, "__TOVREN__", {
    value: Object.freeze({
      invoke(command, args) {
        window.__calls.push([command, JSON.parse(JSON.stringify(args ?? {}))]);
        if (command in answers) return Promise.resolve(answers[command]);
        if (
          command.endsWith("_tab_webview") ||
          command.endsWith("_tab_webviews") ||
          command === "nuke_browsing_session" ||
          command === "zeroize_volatile_arena"
        ) {
          return Promise.resolve(null);
        }
        return Promise.reject(`Command ${command} not found`);
      },
      on(name, handler) {
        (window.__handlers[name] ??= []).push(handler);
        return () => {
          window.__handlers[name] = window.__handlers[name].filter((h) => h !== handler);
        };
      },
    }),
  });
};

async function withPage(fn, { shell = true, viewport = { width: 1280, height: 800 }, clock } = {}) {
  const context = await browser.newContext({ viewport });
  if (shell) await context.addInitScript(MOCK_SHELL);
  const page = await context.newPage();
  if (clock) await page.clock.install({ time: clock });
  const errors = [];
  page.on("pageerror", (e) => errors.push(e));
  try {
    await page.goto(server.origin + "/browser");
    await page.getByTestId("omnibox").waitFor();
    await fn(page);
    assert.deepEqual(errors, [], "no uncaught page errors");
  } finally {
    await context.close();
  }
}

const calls = (page, command) =>
  page.evaluate((c) => window.__calls.filter(([name]) => name === c).map(([, a]) => a), command);
const clearCalls = (page) => page.evaluate(() => (window.__calls.length = 0));
const lastCall = async (page) => page.evaluate(() => window.__calls.at(-1));
const tabTitles = (page) => page.getByTestId("tab-title").allTextContents();

async function contentRect(page) {
  return page.getByTestId("content-area").evaluate((el) => {
    const r = el.getBoundingClientRect();
    return {
      x: Math.round(r.left),
      y: Math.round(r.top),
      width: Math.round(r.width),
      height: Math.round(r.height),
    };
  });
}

// Waits until the last placement command is `command` (the page sends once per frame).
async function settledOn(page, command) {
  await page.waitForFunction((c) => {
    const placements = window.__calls.filter(
      ([n]) => n === "sync_tab_webview" || n === "hide_all_tab_webviews",
    );
    return placements.length > 0 && placements.at(-1)[0] === c;
  }, command);
}

async function typeAddress(page, text) {
  await page.getByTestId("omnibox").fill(text);
  await page.getByTestId("omnibox").press("Enter");
}

async function ghostOff(page) {
  await page.getByTestId("ghost-toggle").click();
  await page.getByTestId("ghost-toggle").getByText("Ghost Off").waitFor();
}

describe("native placement", () => {
  it("typing an address places the web view over the measured content area", async () => {
    await withPage(async (page) => {
      await ghostOff(page);
      await typeAddress(page, "example.com/page?utm_source=x&id=3");
      await settledOn(page, "sync_tab_webview");
      const { bounds } = (await calls(page, "sync_tab_webview")).at(-1);
      assert.deepEqual(bounds, {
        tabId: "tab-1",
        url: "https://example.com/page?id=3",
        ...(await contentRect(page)),
        visible: true,
      });
      assert.equal(await page.getByTestId("omnibox").inputValue(), bounds.url);
      assert.equal(
        await page.evaluate(() => sessionStorage.getItem("tovren_shield_stripped_v4")),
        "1",
      );
      assert.deepEqual(await tabTitles(page), ["example.com"]);
    });
  });

  it("a dialog hides the view; closing it places the view again at the same rectangle", async () => {
    await withPage(async (page) => {
      await ghostOff(page);
      await typeAddress(page, "https://example.org/");
      await settledOn(page, "sync_tab_webview");
      const before = (await calls(page, "sync_tab_webview")).at(-1).bounds;

      await page.keyboard.press("Control+K");
      await page.getByTestId("command-palette").waitFor();
      await settledOn(page, "hide_all_tab_webviews");
      await page.getByTestId("palette-vault").click();
      await page.getByTestId("overlay-dialog").waitFor();
      await clearCalls(page);
      await page.getByTestId("overlay-close").click();
      await settledOn(page, "sync_tab_webview");
      assert.deepEqual((await calls(page, "sync_tab_webview")).at(-1).bounds, before);
    });
  });

  it("a Cyrillic look-alike host shows the interstitial and places nothing", async () => {
    await withPage(async (page) => {
      await ghostOff(page);
      await clearCalls(page);
      await typeAddress(page, "p\u0430ypal.com/signin");
      await page.getByTestId("phishing-interstitial").waitFor();
      await page.getByText("CRITICAL SPEARPHISHING OR DECEPTIVE HOMOGRAPH DETECTED").waitFor();
      await settledOn(page, "hide_all_tab_webviews");
      assert.deepEqual(await calls(page, "sync_tab_webview"), []);
      // "Proceed Raw Anyway" lifts the alert and the page is placed.
      await page.getByRole("button", { name: "Proceed Raw Anyway" }).click();
      await settledOn(page, "sync_tab_webview");
    });
  });

  it("an area under 20 pixels hides every view; ghost-mode tabs place nothing", async () => {
    await withPage(
      async (page) => {
        await typeAddress(page, "https://example.net/");
        await page.getByTestId("ghost-view").waitFor();
        await settledOn(page, "hide_all_tab_webviews");
        assert.deepEqual(await calls(page, "sync_tab_webview"), []);
        await page.getByRole("button", { name: "Air-Gap ON (Switch to Raw)" }).click();
        await settledOn(page, "sync_tab_webview");
        // The chrome takes about 113 pixels: 12 are left for the page.
        await page.setViewportSize({ width: 1280, height: 125 });
        await settledOn(page, "hide_all_tab_webviews");
        const rect = await contentRect(page);
        assert.ok(rect.height < 20, `content area ${rect.height} px high`);
      },
      { viewport: { width: 1280, height: 800 } },
    );
  });

  it("sends at most one placement per animation frame while the page scrolls", async () => {
    await withPage(async (page) => {
      await ghostOff(page);
      await typeAddress(page, "https://example.com/");
      await settledOn(page, "sync_tab_webview");
      const { syncs, frames, scrolls } = await page.evaluate(async () => {
        const start = window.__calls.length;
        let frames = 0;
        let scrolls = 0;
        const until = performance.now() + 1000;
        await new Promise((done) => {
          const tick = () => {
            frames++;
            // Several scroll events per frame, as a wheel or touchpad sends them.
            for (let i = 0; i < 4; i++) {
              document.dispatchEvent(new Event("scroll"));
              scrolls++;
            }
            if (performance.now() < until) requestAnimationFrame(tick);
            else done();
          };
          requestAnimationFrame(tick);
        });
        await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
        const syncs = window.__calls.slice(start).filter(([n]) => n === "sync_tab_webview").length;
        return { syncs, frames, scrolls };
      });
      console.log(`placement: ${syncs} sync_tab_webview for ${scrolls} scrolls, ${frames} frames`);
      assert.ok(syncs > 0, "scrolling re-sends the rectangle");
      assert.ok(syncs <= frames + 1, `${syncs} placements in ${frames} frames`);
    });
  });
});

describe("tabs", () => {
  it("closing the only research tab leaves a fresh Tovren Search tab", async () => {
    await withPage(async (page) => {
      await page.keyboard.press("Alt+4");
      await page.getByTestId("tab-title").getByText("Research Workspace").waitFor();
      await page.keyboard.press("Alt+W");
      await page.getByTestId("tab-title").getByText("Tovren Search").waitFor();
      assert.deepEqual(await tabTitles(page), ["Tovren Search"]);
      assert.equal(await page.getByTestId("workspace-personal").textContent(), "Personal1");
    });
  });

  it("Alt+Shift+T reopens the closed tab and opens no new one", async () => {
    await withPage(async (page) => {
      await typeAddress(page, "kepler orbit");
      await page.keyboard.press("Alt+T");
      await page.getByTestId("tab-title").getByText("New Tab").waitFor();
      await page.keyboard.press("Alt+W");
      await page.keyboard.press("Alt+W");
      assert.deepEqual(await tabTitles(page), ["Tovren Search"]);
      await page.keyboard.press("Alt+Shift+T");
      await page.getByTestId("tab-title").getByText("Search: kepler orbit").waitFor();
      assert.deepEqual(await tabTitles(page), ["Tovren Search", "Search: kepler orbit"]);
    });
  });

  it("sixteen closes keep fifteen to reopen", async () => {
    await withPage(async (page) => {
      for (let i = 0; i < 16; i++) {
        await page.keyboard.press("Alt+T");
        await typeAddress(page, "query " + i);
        await page.keyboard.press("Alt+W");
      }
      for (let i = 0; i < 20; i++) await page.keyboard.press("Alt+Shift+T");
      const titles = await tabTitles(page);
      assert.equal(titles.length, 1 + 15);
      assert.ok(!titles.includes("Search: query 0"), "the oldest close is forgotten");
      assert.ok(titles.includes("Search: query 1"));
    });
  });

  it("a tab-state event retitles the tab and updates the address field", async () => {
    await withPage(async (page) => {
      await ghostOff(page);
      await typeAddress(page, "https://example.com/");
      await settledOn(page, "sync_tab_webview");
      await page.evaluate(() =>
        window.__emit("tab_state", {
          tabId: "tab-1",
          url: "https://example.com/next",
          title: "Next Page",
          isLoading: false,
          progress: 1,
          canGoBack: true,
          canGoForward: false,
        }),
      );
      await page.getByTestId("tab-title").getByText("Next Page").waitFor();
      assert.equal(await page.getByTestId("omnibox").inputValue(), "https://example.com/next");
      // Back now belongs to the engine.
      await clearCalls(page);
      await page.getByTestId("go-back").click();
      assert.deepEqual(await lastCall(page), ["go_back_tab_webview", { tabId: "tab-1" }]);
    });
  });

  it("an open request opens exactly one new web-view tab", async () => {
    await withPage(async (page) => {
      await page.evaluate(() =>
        window.__emit("open_request", { url: "https://docs.example/a", source: "launcher" }),
      );
      await page.getByTestId("tab-title").getByText("docs.example").waitFor();
      assert.deepEqual(await tabTitles(page), ["Tovren Search", "docs.example"]);
      await settledOn(page, "sync_tab_webview");
      const { bounds } = (await calls(page, "sync_tab_webview")).at(-1);
      assert.equal(bounds.url, "https://docs.example/a");
      assert.notEqual(bounds.tabId, "tab-1");
    });
  });

  it("addresses handed over together open side by side with the first one shown", async () => {
    await withPage(async (page) => {
      await page.evaluate(() => {
        for (const n of [1, 2, 3]) {
          window.__emit("open_request", { url: `https://site${n}.example/`, source: "launcher" });
        }
      });
      await page.getByTestId("tab-title").getByText("site3.example").waitFor();
      assert.deepEqual(await tabTitles(page), [
        "Tovren Search",
        "site1.example",
        "site2.example",
        "site3.example",
      ]);
      await settledOn(page, "sync_tab_webview");
      assert.equal(
        (await calls(page, "sync_tab_webview")).at(-1).bounds.url,
        "https://site1.example/",
      );
      // Ctrl+Tab (the desktop program's variant) shows the next one.
      await page.keyboard.press("Control+Tab");
      await page.waitForFunction(
        () => window.__calls.at(-1)?.[1]?.bounds?.url === "https://site2.example/",
      );
    });
  });

  it("a load failure covers the view with an error card; Try Again reloads", async () => {
    await withPage(async (page) => {
      await ghostOff(page);
      await typeAddress(page, "https://down.example/");
      await settledOn(page, "sync_tab_webview");
      await page.evaluate(() =>
        window.__emit("tab_load_failed", {
          tabId: "tab-1",
          url: "https://down.example/",
          kind: "network",
          message: "Could not connect: Connection refused",
        }),
      );
      await page.getByTestId("load-error").getByText("Connection refused").waitFor();
      await settledOn(page, "hide_all_tab_webviews");
      await page.getByRole("button", { name: "Try Again" }).click();
      await settledOn(page, "sync_tab_webview");
      assert.ok((await calls(page, "reload_tab_webview")).length > 0);
    });
  });

  it("hibernates a background web-view tab after ten minutes and recreates it on return", async () => {
    await withPage(
      async (page) => {
        await ghostOff(page);
        // The clock also drives animation frames: let a few pass after each step.
        await typeAddress(page, "https://sleepy.example/");
        await page.clock.runFor(100);
        await settledOn(page, "sync_tab_webview");
        await page.keyboard.press("Alt+T");
        await page.clock.runFor(100);
        await settledOn(page, "hide_all_tab_webviews");
        await clearCalls(page);
        await page.clock.runFor(9 * 60_000);
        assert.deepEqual(await calls(page, "close_tab_webview"), []);
        await page.clock.runFor(2 * 60_000);
        assert.deepEqual(await calls(page, "close_tab_webview"), [{ tabId: "tab-1" }]);
        await page.getByTestId("tab").first().click();
        await page.clock.runFor(100);
        await settledOn(page, "sync_tab_webview");
        assert.equal((await calls(page, "sync_tab_webview")).at(-1).bounds.tabId, "tab-1");
      },
      { clock: new Date("2026-12-13T10:00:00Z") },
    );
  });
});

describe("find, permissions and downloads", () => {
  it("Ctrl+F finds in the tab; a permission prompt answers once", async () => {
    await withPage(async (page) => {
      await ghostOff(page);
      await typeAddress(page, "https://example.com/");
      await page.getByTestId("omnibox").blur();
      await page.keyboard.press("Control+F");
      await page.getByTestId("find-bar").waitFor();
      await page.getByLabel("Find in page").fill("needle");
      await page.getByTestId("find-count").getByText("3 matches").waitFor();
      await page.getByLabel("Find in page").press("Escape");
      await page.getByTestId("find-bar").waitFor({ state: "detached" });

      await page.evaluate(() =>
        window.__emit("permission_request", {
          id: "p1",
          tabId: "tab-1",
          origin: "https://example.com",
          kind: "geolocation",
        }),
      );
      await page.getByTestId("permission-prompt").getByText("know your location").waitFor();
      await page.getByRole("button", { name: "Allow once" }).click();
      assert.deepEqual(await calls(page, "answer_permission_request"), [{ id: "p1", allow: true }]);
      await page.getByTestId("permission-prompt").waitFor({ state: "detached" });
    });
  });

  it("the downloads list is an overlay with cancel", async () => {
    await withPage(async (page) => {
      await page.evaluate(() =>
        window.__emit("download", {
          id: "d1",
          tabId: "tab-1",
          url: "https://files.example/big.iso",
          fileName: "big.iso",
          path: "",
          receivedBytes: 512,
          totalBytes: 1024,
          state: "running",
        }),
      );
      await page.getByTestId("downloads-indicator").getByText("50%").waitFor();
      await page.getByTestId("downloads-indicator").click();
      await page.getByTestId("downloads-list").getByText("big.iso").waitFor();
      await page.getByRole("button", { name: "Cancel" }).click();
      assert.deepEqual(await calls(page, "cancel_download"), [{ id: "d1" }]);
    });
  });
});

describe("wipe and duress", () => {
  it("the emergency wipe leaves one tab and clears stored data", async () => {
    await withPage(async (page) => {
      await page.evaluate(() => {
        localStorage.setItem("tovren_bookmarks_v31", "[]");
        localStorage.setItem("theme", "dark");
      });
      await page.keyboard.press("Alt+T");
      await page.keyboard.press("Alt+2");
      await page.getByTestId("emergency-wipe").click();
      await page.getByTestId("tab-title").getByText("Tovren 2030 Core").waitFor();
      assert.deepEqual(await tabTitles(page), ["Tovren 2030 Core"]);
      const names = (await page.evaluate(() => window.__calls)).map(([n]) => n);
      assert.ok(
        names.includes("nuke_browsing_session") && names.includes("zeroize_volatile_arena"),
      );
      assert.equal(await page.evaluate(() => localStorage.getItem("tovren_bookmarks_v31")), null);
      assert.equal(await page.evaluate(() => localStorage.getItem("theme")), "dark");
    });
  });

  it("the duress code shows the decoy and leaves a decoy search history", async () => {
    await withPage(async (page) => {
      await typeAddress(page, "7391");
      await page.getByTestId("tab-title").getByText("NASA Astrophysics Directorate").waitFor();
      assert.deepEqual(await tabTitles(page), ["NASA Astrophysics Directorate"]);
      const history = await page.evaluate(() =>
        JSON.parse(localStorage.getItem("tovren_search_history")),
      );
      assert.equal(history.length, 5);
      assert.equal(
        await page.evaluate(() => sessionStorage.getItem("vesk_covert_duress_active")),
        "true",
      );
    });
  });
});

describe("outside the desktop shell", () => {
  it("shows a web-view tab as a sandboxed frame with Direct View and sends nothing", async () => {
    await withPage(
      async (page) => {
        await ghostOff(page);
        await typeAddress(page, "https://example.com/");
        await page.getByText("Web Canvas active for https://example.com/").waitFor();
        const sandbox = await page.locator("iframe").getAttribute("sandbox");
        assert.match(sandbox, /allow-scripts/);
        assert.equal(
          await page.getByRole("link", { name: "Direct View" }).getAttribute("href"),
          "https://example.com/",
        );
      },
      { shell: false },
    );
  });

  it("phone layout: bottom address bar and the tab grid", async () => {
    await withPage(
      async (page) => {
        await page.getByPlaceholder("Search or enter URL...").waitFor();
        await page.getByTestId("tab-count").click();
        await page.getByText("Open Tabs (1)").waitFor();
        await page.getByRole("button", { name: "New Tab" }).click();
        assert.equal(await page.getByTestId("tab-count").textContent(), "2");
      },
      { shell: false, viewport: { width: 390, height: 844 } },
    );
  });
});
