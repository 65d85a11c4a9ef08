// A tab whose page process ended, in a real browser with a stand-in for the desktop shell:
// the crash card covers only that tab, and "Reload" places a new web view on the same address.
// Run through `npm run e2e`.
import { describe, it } from "node:test";
import assert from "node:assert/strict";
import { harness, RECORDING_SHELL } from "./harness.mjs";

const h = harness();

const calls = (page, command) =>
  page.evaluate((c) => window.__calls.filter(([n]) => n === c).map(([, a]) => a), command);
const clearCalls = (page) => page.evaluate(() => (window.__calls.length = 0));

// Waits until the last placement sent is `command`, and answers its arguments.
async function settledOn(page, command) {
  const handle = await page.waitForFunction((c) => {
    const placements = window.__calls.filter(
      ([n]) => n === "sync_tab_webview" || n === "hide_all_tab_webviews",
    );
    const last = placements.at(-1);
    return last && last[0] === c ? last[1] : null;
  }, command);
  return handle.jsonValue();
}

async function openTwoTabs(page) {
  await page.goto(h.url("/browser"));
  await page.getByTestId("omnibox").waitFor();
  await page.getByTestId("ghost-toggle").click();
  await page.getByTestId("ghost-toggle").getByText("Ghost Off").waitFor();
  await page.getByTestId("omnibox").fill("https://first.example/");
  await page.getByTestId("omnibox").press("Enter");
  const first = (await settledOn(page, "sync_tab_webview")).bounds;
  await page.evaluate(() =>
    window.__emit("open_request", { url: "https://second.example/", source: "page" }),
  );
  await page.waitForFunction(
    () => window.__calls.at(-1)?.[1]?.bounds?.url === "https://second.example/",
  );
  const second = (await settledOn(page, "sync_tab_webview")).bounds;
  return { first, second };
}

const crash = (page, tabId, url) =>
  page.evaluate(
    ([tabId, url]) =>
      window.__emit("tab_load_failed", { tabId, url, kind: "crashed", message: "" }),
    [tabId, url],
  );

describe("a tab whose page process ended", () => {
  it("shows the crash card in its own tab only; Reload places a new view, not a reload", async () => {
    await h.withPage(
      async (page) => {
        const { first, second } = await openTwoTabs(page);
        assert.notEqual(first.tabId, second.tabId);

        // The background tab crashes: the shown tab keeps its view and no card appears.
        await clearCalls(page);
        await crash(page, first.tabId, first.url);
        await page.waitForTimeout(200);
        assert.equal(await page.getByTestId("load-error").count(), 0);
        assert.deepEqual(await calls(page, "hide_all_tab_webviews"), []);
        assert.deepEqual(await calls(page, "close_tab_webview"), []);

        // Going back to it shows the card instead of a view.
        await page.getByTestId("tab").first().click();
        const card = page.getByTestId("load-error");
        await card.getByText("This page stopped working").waitFor();
        assert.equal(await card.getAttribute("data-kind"), "crashed");
        await card.getByText(first.url).waitFor();
        await settledOn(page, "hide_all_tab_webviews");

        // Reload: the card goes and the tab is placed again on its address (the native side
        // creates a view for it); nothing asks the dead view to reload.
        await clearCalls(page);
        await card.getByRole("button", { name: "Reload" }).click();
        const placed = (await settledOn(page, "sync_tab_webview")).bounds;
        assert.equal(placed.tabId, first.tabId);
        assert.equal(placed.url, first.url);
        assert.equal(await page.getByTestId("load-error").count(), 0);
        assert.deepEqual(await calls(page, "reload_tab_webview"), []);
        assert.deepEqual(await calls(page, "close_tab_webview"), []);

        // The other tab was never touched and is shown again with its own view.
        await page.getByTestId("tab").nth(1).click();
        const back = (await settledOn(page, "sync_tab_webview")).bounds;
        assert.deepEqual([back.tabId, back.url], [second.tabId, second.url]);
        assert.equal(await page.getByTestId("load-error").count(), 0);
      },
      { init: RECORDING_SHELL },
    );
  });

  it("the toolbar's reload after a crash places a new view; after a network failure it reloads", async () => {
    await h.withPage(
      async (page) => {
        const { second } = await openTwoTabs(page);
        await crash(page, second.tabId, second.url);
        await page.getByTestId("load-error").getByText("This page stopped working").waitFor();
        await settledOn(page, "hide_all_tab_webviews");
        await clearCalls(page);
        await page.getByRole("button", { name: "Reload Active View" }).click();
        await settledOn(page, "sync_tab_webview");
        assert.deepEqual(await calls(page, "reload_tab_webview"), []);

        await page.evaluate(
          ([tabId, url]) =>
            window.__emit("tab_load_failed", {
              tabId,
              url,
              kind: "network",
              message: "Could not connect: Connection refused",
            }),
          [second.tabId, second.url],
        );
        await page.getByTestId("load-error").getByText("This page could not be shown").waitFor();
        await clearCalls(page);
        await page.getByRole("button", { name: "Try Again" }).click();
        await settledOn(page, "sync_tab_webview");
        assert.deepEqual(await calls(page, "reload_tab_webview"), [{ tabId: second.tabId }]);
      },
      { init: RECORDING_SHELL },
    );
  });
});
