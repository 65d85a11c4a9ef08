import { describe, expect, it } from "vitest";
import {
  activeTab,
  closeTab,
  cycleTab,
  decideAddress,
  firstTab,
  hibernationScan,
  initialTabsState,
  jumpToTab,
  mergeBookmarks,
  newTab,
  openInNewTab,
  reopenClosedTab,
  stepHistory,
  switchWorkspace,
  tabOpeningUrl,
  tabSearching,
  togglePin,
  toggleBookmark,
  visibleTabs,
  workspaceCounts,
  type TabsState,
} from "./model";

const start = () => initialTabsState(new URLSearchParams(), 1000);
const titles = (s: TabsState) => visibleTabs(s).map((t) => t.title);

describe("first tab from the page address", () => {
  it.each([
    ["", "Tovren Search", "search", ["home"]],
    ["q=photosynthesis&tab=news", "Search: photosynthesis", "search", ["search:photosynthesis"]],
    ["query=kepler", "Search: kepler", "search", ["search:kepler"]],
    ["view=analytics", "Tovren Institutional Finance", "analytics", ["view:analytics"]],
    ["view=geo", "Vellum Keelstone GIS", "maps", ["view:maps"]],
    ["view=vellum", "Vellum Keelstone GIS", "maps", ["view:maps"]],
  ])("?%s → %s", (query, title, appView, history) => {
    const tab = firstTab(new URLSearchParams(query), 5);
    expect(tab).toMatchObject({ id: "tab-1", title, appView, history, mode: "search" });
  });
});

describe("tab operations", () => {
  it("new tab: appended, active, titled per workspace", () => {
    let s = newTab(start(), 2000);
    expect(s.activeTabId).toBe("tab-2000");
    expect(titles(s)).toEqual(["Tovren Search", "New Tab"]);
    s = switchWorkspace(s, "finance", 3000);
    s = newTab(s, 4000);
    expect(activeTab(s)).toMatchObject({
      title: "Tovren Institutional Finance",
      appView: "analytics",
      history: ["view:analytics"],
      workspaceId: "finance",
    });
  });

  it("closing the last tab of a workspace leaves a fresh one there", () => {
    let s = switchWorkspace(start(), "research", 2000);
    expect(activeTab(s)).toMatchObject({ id: "tab-research-2000", title: "Research Workspace" });
    const r = closeTab(s, "tab-research-2000", 3000);
    s = r.state;
    expect(r.closed?.id).toBe("tab-research-2000");
    expect(visibleTabs(s).map((t) => [t.id, t.title, t.history])).toEqual([
      ["tab-3000", "Tovren Search", ["home"]],
    ]);
    expect(s.activeTabId).toBe("tab-3000");
    // The finance workspace gets its own view back instead.
    s = switchWorkspace(s, "finance", 4000);
    s = closeTab(s, s.activeTabId, 5000).state;
    expect(activeTab(s)).toMatchObject({ title: "Tovren Institutional Finance" });
    expect(workspaceCounts(s)).toEqual({ personal: 1, work: 0, finance: 1, research: 1 });
  });

  it("closing the active tab activates the last remaining one; a background close keeps it", () => {
    let s = newTab(newTab(newTab(start(), 2), 3), 4);
    s = jumpToTab(s, 2, 5); // tab-2
    s = closeTab(s, "tab-4", 6).state;
    expect(s.activeTabId).toBe("tab-2");
    s = closeTab(s, "tab-2", 7).state;
    expect(s.activeTabId).toBe("tab-3");
  });

  it("pinned tabs sort first and ignore close", () => {
    let s = newTab(newTab(start(), 2), 3);
    s = togglePin(s, "tab-3");
    expect(visibleTabs(s).map((t) => t.id)).toEqual(["tab-3", "tab-1", "tab-2"]);
    const r = closeTab(s, "tab-3", 4);
    expect(r.closed).toBeNull();
    expect(r.state).toBe(s);
  });

  it("the closed stack keeps the 15 most recent; reopen pops into the tab's workspace", () => {
    let s = start();
    for (let i = 0; i < 16; i++) {
      s = newTab(s, 100 + i);
      s = closeTab(s, "tab-" + (100 + i), 200 + i).state;
    }
    expect(s.closedTabs).toHaveLength(15);
    expect(s.closedTabs[0]!.id).toBe("tab-115");
    expect(s.closedTabs.at(-1)!.id).toBe("tab-101");

    s = switchWorkspace(s, "work", 300);
    const count = s.tabs.length;
    s = reopenClosedTab(s, 400);
    expect(s.tabs).toHaveLength(count + 1);
    expect(s.activeWorkspace).toBe("personal");
    expect(s.activeTabId).toBe("tab-115");
    expect(s.closedTabs).toHaveLength(14);
    expect(reopenClosedTab({ ...s, closedTabs: [] }, 500).tabs).toHaveLength(count + 1);
  });

  it("cycling wraps and does nothing with one tab", () => {
    const one = start();
    expect(cycleTab(one, 1, 2)).toBe(one);
    let s = newTab(newTab(one, 2), 3); // active tab-3, last
    s = cycleTab(s, 1, 4);
    expect(s.activeTabId).toBe("tab-1");
    s = cycleTab(s, -1, 5);
    expect(s.activeTabId).toBe("tab-3");
  });

  it("jump: n-th when it exists, 9 is the last", () => {
    let s = newTab(newTab(start(), 2), 3);
    expect(jumpToTab(s, 9, 4).activeTabId).toBe("tab-3");
    expect(jumpToTab(s, 1, 4).activeTabId).toBe("tab-1");
    s = jumpToTab(s, 2, 4);
    expect(jumpToTab(s, 5, 5)).toBe(s);
  });

  it("activation wakes a hibernated tab and stamps it", () => {
    let s = openInNewTab(start(), "https://a.example/", "a.example", 1000);
    const id = s.activeTabId;
    s = jumpToTab(s, 1, 1000);
    const scan = hibernationScan(s, 1000 + 600_001);
    expect(scan.hibernated).toEqual([id]);
    // Already hibernated: not closed twice.
    expect(hibernationScan(scan.state, 1000 + 700_000).hibernated).toEqual([]);
    s = jumpToTab(scan.state, 2, 900_000);
    expect(activeTab(s)).toMatchObject({ id, isHibernated: false, lastActiveAt: 900_000 });
  });

  it("hibernation spares the active tab, search tabs and anything younger than ten minutes", () => {
    let s = openInNewTab(start(), "https://a.example/", "a", 0);
    s = openInNewTab(s, "https://b.example/", "b", 500_000);
    s = newTab(s, 1);
    s = openInNewTab(s, "https://c.example/", "c", 0); // active
    expect(hibernationScan(s, 600_001).hibernated).toEqual(["tab-0"]);
  });

  it("tabs made in the same millisecond get ids of their own", () => {
    const link = (s: TabsState) => openInNewTab(s, "https://a.example/", "a", 7);
    const makers: [string, (s: TabsState) => TabsState][] = [
      ["a link opened twice", (s) => link(link(s))],
      ["two new tabs", (s) => newTab(newTab(s, 7), 7)],
      ["a link, then a new tab", (s) => newTab(link(s), 7)],
      // The fresh tab left in a workspace whose last tab closes.
      [
        "a new tab, and a workspace emptied",
        (s) => closeTab(switchWorkspace(newTab(s, 7), "work", 7), "tab-work-7", 7).state,
      ],
    ];
    for (const [what, make] of makers) {
      const s = make(start());
      expect(new Set(s.tabs.map((t) => t.id)).size, what).toBe(s.tabs.length);
    }
  });
});

describe("address field", () => {
  it("a host with a path and utm_source opens with only id left", () => {
    const d = decideAddress("  example.com/page?utm_source=x&id=3 ", "4729");
    expect(d).toMatchObject({
      kind: "url",
      url: "https://example.com/page?id=3",
      removedParams: ["utm_source"],
      critical: false,
    });
  });

  it.each([
    ["localhost:3000", { kind: "search", query: "localhost:3000" }],
    ["   ", { kind: "none" }],
    ["4729", { kind: "duress" }],
    ["vitalik.eth", { kind: "url", url: "https://vitalik.eth.limo/" }],
    ["pаypal.com", { kind: "url", critical: true }],
  ])("%j", (text, expected) => {
    expect(decideAddress(text, "4729")).toMatchObject(expected);
  });

  it("history: forward entries dropped on a new entry; back and forward apply entries", () => {
    let tab = activeTab(start())!;
    tab = tabSearching(tab, "kepler");
    const d = decideAddress("https://example.com/", "");
    if (d.kind !== "url") throw new Error("expected an address");
    tab = tabOpeningUrl(tab, d.url, d.assessment, false);
    expect(tab.history).toEqual(["home", "search:kepler", "https://example.com/"]);
    const back = stepHistory(tab, -1)!;
    expect(back).toMatchObject({ mode: "search", query: "kepler", historyIndex: 1 });
    const home = stepHistory(back, -1)!;
    expect(stepHistory(home, -1)).toBeNull();
    const fwd = stepHistory(back, 1)!;
    expect(fwd).toMatchObject({ mode: "webview", url: "https://example.com/" });
    expect(stepHistory(fwd, 1)).toBeNull();
    const branched = tabSearching(back, "orbit");
    expect(branched.history).toEqual(["home", "search:kepler", "search:orbit"]);
  });

  it("a critical address raises the alert instead of loading", () => {
    const d = decideAddress("https://pаypal.com/login", "");
    if (d.kind !== "url") throw new Error("expected an address");
    const tab = tabOpeningUrl(activeTab(start())!, d.url, d.assessment, true);
    expect(tab).toMatchObject({ isPhishingAlert: true, isLoading: false, mode: "webview" });
    expect(tab.title).toBe("xn--pypal-4ve.com");
  });
});

describe("bookmarks", () => {
  it("toggle adds in front and removes", () => {
    const a = toggleBookmark([], "https://a/", "A");
    const ab = toggleBookmark(a, "https://b/", "");
    expect(ab).toEqual([
      { title: "https://b/", url: "https://b/", folder: "Favorites" },
      { title: "A", url: "https://a/", folder: "Favorites" },
    ]);
    expect(toggleBookmark(ab, "https://a/", "A").map((b) => b.url)).toEqual(["https://b/"]);
  });

  it("imports merge by address and the list stops at 300", () => {
    const mine = [{ title: "A", url: "https://a/", folder: "Favorites" }];
    const imported = Array.from({ length: 400 }, (_, i) => ({
      title: "n" + i,
      url: i === 5 ? "https://a/" : `https://x${i % 350}/`,
      folder: "Imported HTML",
    }));
    const merged = mergeBookmarks(mine, imported);
    expect(merged).toHaveLength(300);
    expect(new Set(merged.map((b) => b.url)).size).toBe(300);
    expect(merged[0]).toEqual(mine[0]); // the user's own stay first
    expect(mergeBookmarks(mine, imported.slice(0, 10))).toHaveLength(10);
  });
});
