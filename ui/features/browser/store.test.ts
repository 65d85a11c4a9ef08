// @vitest-environment happy-dom
// What the browser page keeps per tab and per typed address, over a long session.
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { browser, getBrowserState } from "./store";
import { CLOSED_STACK_DEPTH } from "./model";

type Call = [string, Record<string, unknown>];

// The desktop shell's bridge, recording every call and answering null.
function standInShell(): Call[] {
  const calls: Call[] = [];
  Object.defineProperty(window, "__TOVREN__", {
    configurable: true,
    value: {
      invoke: (command: string, args: Record<string, unknown>) => {
        calls.push([command, args]);
        return Promise.resolve(command === "set_shield_exceptions" ? [] : null);
      },
      on: () => () => {},
    },
  });
  return calls;
}

// Frames attached to and removed from the document while `f` runs.
async function framesDuring(f: () => void): Promise<{ added: number; removed: number }> {
  const seen = { added: 0, removed: 0 };
  const observer = new MutationObserver((records) => {
    for (const r of records) {
      for (const n of r.addedNodes) if (n.nodeName === "IFRAME") seen.added++;
      for (const n of r.removedNodes) if (n.nodeName === "IFRAME") seen.removed++;
    }
  });
  observer.observe(document.documentElement, { childList: true, subtree: true });
  f();
  await Promise.resolve();
  observer.disconnect();
  return seen;
}

let calls: Call[];

beforeEach(() => {
  // Empty frames come and go as in a browser, without a load error logged for each.
  const settings = (window as { happyDOM?: { settings: Record<string, unknown> } }).happyDOM
    ?.settings;
  if (settings) Object.assign(settings, { enableIframePageLoading: true });
  Object.defineProperty(window, "innerWidth", { configurable: true, value: 1280 });
  calls = standInShell();
  browser.reset();
  if (getBrowserState().ghostDefault) browser.toggleGhostDefault();
});

afterEach(() => {
  delete (window as { __TOVREN__?: unknown }).__TOVREN__;
});

function openWebTab(n: number): string {
  browser.newTab();
  browser.submitAddress(`https://site${n}.example/page`);
  const id = getBrowserState().tabs.activeTabId;
  browser.handleTabState({
    tabId: id,
    url: `https://site${n}.example/page`,
    title: `Site ${n}`,
    isLoading: false,
    progress: 1,
    canGoBack: false,
    canGoForward: false,
    site: `site${n}.example`,
  });
  return id;
}

describe("a long session of tabs", () => {
  it("leaves nothing per tab behind once its tabs are closed", () => {
    const before = getBrowserState();
    for (let n = 0; n < 40; n++) {
      const id = openWebTab(n);
      browser.zoom(1);
      expect(getBrowserState().zoom[id]).toBeGreaterThan(1);
      browser.closeTab(id);
    }
    const after = getBrowserState();
    expect(after.zoom).toEqual({});
    expect(after.runtime).toEqual(before.runtime);
    expect(after.tabs.tabs.length).toBe(before.tabs.tabs.length);
    expect(after.tabs.closedTabs.length).toBe(CLOSED_STACK_DEPTH);
    expect(calls.filter(([c]) => c === "close_tab_webview")).toHaveLength(40);
  });

  it("lets the engine drop its undo history for every address and search submitted", async () => {
    const cases: [string, () => void][] = [
      ["an address", () => browser.submitAddress("https://example.org/")],
      ["a search from the address field", () => browser.submitAddress("harbour news")],
      ["a search from the search box", () => browser.executeSearch("tide tables")],
    ];
    for (const [what, submit] of cases) {
      const frames = await framesDuring(submit);
      expect(frames, what).toEqual({ added: 1, removed: 1 });
    }
    expect(document.querySelectorAll("iframe")).toHaveLength(0);
    // Nothing submitted, nothing dropped.
    expect(await framesDuring(() => browser.submitAddress("   "))).toEqual({
      added: 0,
      removed: 0,
    });
  });

  it("keeps a sleeping tab's zoom and gives it to the view made on waking", () => {
    const id = openWebTab(1);
    browser.zoom(1);
    const level = getBrowserState().zoom[id];
    openWebTab(2); // the first tab is in the background now
    browser.setClock(() => Date.now() + 24 * 3600_000);
    browser.hibernate();
    expect(getBrowserState().runtime[id]).toBeUndefined();
    expect(getBrowserState().zoom[id]).toBe(level);
    calls.length = 0;
    browser.handleTabState({
      tabId: id,
      url: "https://site1.example/page",
      title: "Site 1",
      isLoading: true,
      progress: 0.1,
      canGoBack: false,
      canGoForward: false,
    });
    expect(calls).toContainEqual(["zoom_tab_webview", { tabId: id, level }]);
    // Later reports of the same view send nothing again.
    calls.length = 0;
    browser.handleTabState({
      tabId: id,
      url: "https://site1.example/page",
      title: "Site 1",
      isLoading: false,
      progress: 1,
      canGoBack: false,
      canGoForward: false,
    });
    expect(calls.filter(([c]) => c === "zoom_tab_webview")).toEqual([]);
  });
});
