// @vitest-environment happy-dom
// What the browser page keeps per tab and per typed address, over a long session.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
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

// Frames attached to and removed from the document while `f` runs (`during`) and in the
// `settleMs` after it (`after`, on the fake clock).
async function framesAround(f: () => void, settleMs: number) {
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
  const during = { ...seen };
  await vi.advanceTimersByTimeAsync(settleMs);
  await Promise.resolve();
  observer.disconnect();
  return {
    during,
    after: { added: seen.added - during.added, removed: seen.removed - during.removed },
  };
}

// Longer than a submission's drop of the undo history may wait (about a second).
const DROP_SETTLE_MS = 1500;

let calls: Call[];

beforeEach(() => {
  vi.useFakeTimers({
    toFake: ["setTimeout", "clearTimeout", "requestAnimationFrame", "cancelAnimationFrame"],
  });
  // Empty frames come and go as in a browser, without a load error logged for each.
  const settings = (window as { happyDOM?: { settings: Record<string, unknown> } }).happyDOM
    ?.settings;
  if (settings) Object.assign(settings, { enableIframePageLoading: true });
  Object.defineProperty(window, "innerWidth", { configurable: true, value: 1280 });
  calls = standInShell();
  browser.reset();
  if (getBrowserState().ghostDefault) browser.toggleGhostDefault();
});

afterEach(async () => {
  // What a test left waiting (a drop of the undo history) runs before the next test.
  await vi.advanceTimersByTimeAsync(DROP_SETTLE_MS);
  vi.useRealTimers();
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

  it("lets the engine drop its undo history for every address and search, after the key press", async () => {
    const cases: [string, () => void][] = [
      ["an address", () => browser.submitAddress("https://example.org/")],
      ["a search from the address field", () => browser.submitAddress("harbour news")],
      ["a search from the search box", () => browser.executeSearch("tide tables")],
      // Submissions before the drop has run make one drop.
      [
        "three searches in a row",
        () => ["one", "two", "three"].forEach((q) => browser.executeSearch(q)),
      ],
    ];
    for (const [what, submit] of cases) {
      const frames = await framesAround(submit, DROP_SETTLE_MS);
      // Attaching a frame costs the key press several milliseconds before the change is drawn.
      expect(frames.during, what).toEqual({ added: 0, removed: 0 });
      expect(frames.after, what).toEqual({ added: 1, removed: 1 });
    }
    expect(document.querySelectorAll("iframe")).toHaveLength(0);
    // Nothing submitted, nothing dropped.
    const none = await framesAround(() => browser.submitAddress("   "), DROP_SETTLE_MS);
    expect(none.after).toEqual({ added: 0, removed: 0 });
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
