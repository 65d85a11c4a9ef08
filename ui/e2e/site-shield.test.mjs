// The shield's per-site switch on the bar above a web-view tab, the list of sites with the
// shield off in the shield dialog, and the wipes that clear it; with a stand-in for the desktop
// shell that keeps the list as the native side does. Run through `npm run e2e`.
import { describe, it } from "node:test";
import assert from "node:assert/strict";
import { harness, RECORDING_SHELL } from "./harness.mjs";

const h = harness();
const KEY = "tovren_shield_off_sites_v1";

// The shell's answers besides the tab web-view commands: `set_shield_exceptions` answers one
// sorted entry per site, like the native side.
const SHIELD_ANSWERS = () => {
  window.__answer = (command, args) => {
    if (command === "set_shield_exceptions") return [...new Set(args.sites)].sort();
    if (command === "get_network_shield_status") {
      return {
        trackersBlocked: 0,
        paramsStripped: 0,
        dohQueries: 0,
        activeFilterRules: 95,
        engine: "shield",
      };
    }
    if (command === "nuke_browsing_session") return null;
    return undefined;
  };
};

const calls = (page, command) =>
  page.evaluate((c) => window.__calls.filter(([n]) => n === c).map(([, a]) => a), command);
const stored = (page) => page.evaluate((k) => localStorage.getItem(k), KEY);

async function openSite(page, url, site) {
  await page.goto(h.url("/browser"));
  await page.getByTestId("omnibox").waitFor();
  await page.getByTestId("ghost-toggle").click();
  await page.getByTestId("ghost-toggle").getByText("Ghost Off").waitFor();
  await page.getByTestId("omnibox").fill(url);
  await page.getByTestId("omnibox").press("Enter");
  await page.waitForFunction(() => window.__calls.some(([n]) => n === "sync_tab_webview"));
  const tabId = (await calls(page, "sync_tab_webview")).at(-1).bounds.tabId;
  await page.evaluate(
    ([tabId, url, site]) =>
      window.__emit("tab_state", {
        tabId,
        url,
        title: "Shop",
        isLoading: false,
        progress: 1,
        canGoBack: false,
        canGoForward: false,
        site,
      }),
    [tabId, url, site],
  );
  return tabId;
}

async function openShieldDialog(page) {
  await page.keyboard.press("Control+K");
  await page.getByTestId("palette-shield").click();
  await page.getByTestId("shield-dialog").waitFor();
}

const withShell = (fn) => h.withPage(fn, { init: [SHIELD_ANSWERS, RECORDING_SHELL] });

describe("per-site shield", () => {
  it("the switch turns the shield off for the tab's site, reloads it, and is remembered", async () => {
    await withShell(async (page) => {
      const tabId = await openSite(page, "https://news.example.co.uk/a", "example.co.uk");
      const toggle = page.getByTestId("site-shield-switch");
      assert.equal(await toggle.textContent(), "Shield on for example.co.uk");
      assert.equal(await toggle.getAttribute("aria-checked"), "true");

      await page.evaluate(() => (window.__calls.length = 0));
      await toggle.click();
      await toggle.getByText("Shield off for example.co.uk").waitFor();
      assert.equal(await toggle.getAttribute("aria-checked"), "false");
      // The list goes over first; the reload comes once the native side took it.
      await page.waitForFunction(() => window.__calls.some(([n]) => n === "reload_tab_webview"));
      const order = await page.evaluate(() => window.__calls.map(([n]) => n));
      assert.ok(
        order.indexOf("set_shield_exceptions") < order.indexOf("reload_tab_webview"),
        order.join(),
      );
      assert.deepEqual(await calls(page, "set_shield_exceptions"), [{ sites: ["example.co.uk"] }]);
      assert.deepEqual(await calls(page, "reload_tab_webview"), [{ tabId }]);
      assert.equal(await stored(page), '["example.co.uk"]');

      // A new start hands the stored list over before any tab is placed.
      await page.reload();
      await page.getByTestId("omnibox").waitFor();
      await page.waitForFunction(() => window.__calls.some(([n]) => n === "set_shield_exceptions"));
      const first = await page.evaluate(() =>
        window.__calls.find(([n]) => n === "set_shield_exceptions"),
      );
      assert.deepEqual(first[1], { sites: ["example.co.uk"] });
      const names = await page.evaluate(() => window.__calls.map(([n]) => n));
      const placed = names.indexOf("sync_tab_webview");
      assert.ok(placed < 0 || names.indexOf("set_shield_exceptions") < placed, names.join());

      // Back on: the same switch, the list empties and the tab reloads with the shield.
      const again = await openSite(page, "https://www.example.co.uk/", "example.co.uk");
      await page.evaluate(() => (window.__calls.length = 0));
      await toggle.getByText("Shield off for example.co.uk").click();
      await toggle.getByText("Shield on for example.co.uk").waitFor();
      await page.waitForFunction(() => window.__calls.some(([n]) => n === "reload_tab_webview"));
      assert.deepEqual(await calls(page, "set_shield_exceptions"), [{ sites: [] }]);
      assert.deepEqual(await calls(page, "reload_tab_webview"), [{ tabId: again }]);
      assert.equal(await stored(page), null);
    });
  });

  it("no switch without a site or outside the desktop shell", async () => {
    await withShell(async (page) => {
      await openSite(page, "https://example.org/", null);
      await page.getByTestId("webview-url").waitFor();
      assert.equal(await page.getByTestId("site-shield-switch").count(), 0);
    });
    await h.withPage(async (page) => {
      await page.goto(h.url("/browser"));
      await page.getByTestId("omnibox").fill("https://example.org/");
      await page.getByTestId("omnibox").press("Enter");
      await page.getByTestId("webview-url").waitFor();
      assert.equal(await page.getByTestId("site-shield-switch").count(), 0);
    });
  });

  it("the shield dialog lists the sites and turns one back on", async () => {
    await withShell(async (page) => {
      // Top frame only: an init script also runs in every frame the page attaches later (the
      // browser page attaches an empty one some time after a submission), and would put the
      // list back in the middle of the test.
      await page.addInitScript((k) => {
        if (window === window.top) {
          localStorage.setItem(k, JSON.stringify(["shop.example", "bank.example"]));
        }
      }, KEY);
      const tabId = await openSite(page, "https://www.shop.example/cart", "shop.example");
      assert.equal(
        await page.getByTestId("site-shield-switch").textContent(),
        "Shield off for shop.example",
      );
      await openShieldDialog(page);
      const list = page.getByTestId("shield-off-sites");
      await list.getByText("Sites with the shield off").waitFor();
      assert.deepEqual(await list.locator("li span").allTextContents(), [
        "bank.example",
        "shop.example",
      ]);
      await page.evaluate(() => (window.__calls.length = 0));
      await list.getByRole("button", { name: "Turn the shield back on for shop.example" }).click();
      await page.waitForFunction(() => window.__calls.some(([n]) => n === "reload_tab_webview"));
      assert.deepEqual(await list.locator("li span").allTextContents(), ["bank.example"]);
      assert.deepEqual(await calls(page, "set_shield_exceptions"), [{ sites: ["bank.example"] }]);
      assert.deepEqual(await calls(page, "reload_tab_webview"), [{ tabId }]);
      assert.equal(await stored(page), '["bank.example"]');
    });
  });

  it("the emergency wipe and the duress code clear the list, here and on the native side", async () => {
    await withShell(async (page) => {
      await page.addInitScript((k) => {
        if (window === window.top) localStorage.setItem(k, '["shop.example"]');
      }, KEY);
      await page.goto(h.url("/browser"));
      await page.getByTestId("omnibox").waitFor();
      await openShieldDialog(page);
      await page.getByTestId("shield-off-sites").getByText("shop.example").waitFor();
      await page.getByRole("tab", { name: "Quantum Armor" }).click();
      await page.evaluate(() => (window.__calls.length = 0));
      await page.getByRole("button", { name: "Purge Session & Rotate Quantum Keys" }).click();
      await page.getByTestId("shield-dialog").waitFor({ state: "detached", timeout: 10000 });
      assert.deepEqual(await calls(page, "set_shield_exceptions"), [{ sites: [] }]);
      assert.equal(await stored(page), null);
      await openShieldDialog(page);
      await page.getByTestId("shield-off-sites").getByText("None").waitFor();
    });
    await withShell(async (page) => {
      await page.addInitScript((k) => {
        if (!sessionStorage.getItem("seeded")) {
          localStorage.setItem(k, '["shop.example"]');
          sessionStorage.setItem("seeded", "1");
        }
      }, KEY);
      await page.goto(h.url("/browser"));
      await page.getByTestId("omnibox").waitFor();
      await page.getByTestId("omnibox").fill("7391");
      await page.evaluate(() => (window.__calls.length = 0));
      await page.getByTestId("omnibox").press("Enter");
      await page.waitForFunction(() =>
        window.__calls.some(([n, a]) => n === "set_shield_exceptions" && a.sites.length === 0),
      );
      assert.equal(await stored(page), null);
    });
  });
});
