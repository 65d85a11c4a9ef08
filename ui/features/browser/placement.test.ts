import { describe, expect, it } from "vitest";
import type { NativeTabWebviewBounds } from "../../bridge";
import { decidePlacement, PlacementScheduler, type PlacementInput } from "./placement";
import { ownViewTab, webviewTab } from "./model";

const web = webviewTab("tab-7", "https://example.com/", "example.com", 0);
const rect = { left: 10.4, top: 112.6, width: 800.5, height: 600.49 };
const base: PlacementInput = {
  desktopNative: true,
  tab: web,
  overlay: false,
  covered: false,
  rect,
};

describe("decidePlacement", () => {
  it("sends the rounded rectangle of a plain web-view tab", () => {
    expect(decidePlacement(base)).toEqual({
      kind: "show",
      bounds: {
        tabId: "tab-7",
        url: "https://example.com/",
        x: 10,
        y: 113,
        width: 801,
        height: 600,
        visible: true,
      },
    });
  });

  it("sends nothing at all outside the desktop program", () => {
    expect(decidePlacement({ ...base, desktopNative: false })).toBeNull();
  });

  it.each<[string, Partial<PlacementInput>]>([
    ["a search-mode tab", { tab: ownViewTab("tab-1", "search", 0, "personal") }],
    ["a tab without an address", { tab: { ...web, url: "" } }],
    ["the phishing interstitial", { tab: { ...web, isPhishingAlert: true } }],
    ["ghost mode", { tab: { ...web, isGhostMode: true } }],
    ["an overlay", { overlay: true }],
    ["an error card", { covered: true }],
    ["no content element", { rect: null }],
    ["a width under 20", { rect: { ...rect, width: 19.4 } }],
    ["a height under 20", { rect: { ...rect, height: 19 } }],
  ])("hides every view for %s", (_why, patch) => {
    expect(decidePlacement({ ...base, ...patch })).toEqual({ kind: "hide" });
  });
});

describe("PlacementScheduler", () => {
  function setup() {
    const frames: (() => void)[] = [];
    const sent: string[] = [];
    const pending: (() => void)[] = [];
    const scheduler = new PlacementScheduler(
      {
        sync: (b: NativeTabWebviewBounds) => {
          sent.push(`sync ${b.width}`);
          // Completes only when the test says so: the native side answers out of order.
          return new Promise<void>((done) => pending.push(done));
        },
        hideAll: () => {
          sent.push("hide");
          return Promise.resolve();
        },
      },
      { request: (cb) => frames.push(cb), cancel: () => {} },
    );
    const frame = () => frames.splice(0).forEach((f) => f());
    return { scheduler, sent, pending, frame, frames };
  }
  const show = (width: number) => decidePlacement({ ...base, rect: { ...rect, width } });

  it("sends only the latest decision of a frame, once", () => {
    const { scheduler, sent, frame, frames } = setup();
    scheduler.update(show(99));
    frame();
    sent.length = 0;
    for (let w = 100; w < 110; w++) scheduler.update(show(w));
    expect(frames).toHaveLength(1);
    frame();
    expect(sent).toEqual(["sync 109"]);
    frame();
    expect(sent).toEqual(["sync 109"]);
  });

  it("a hide decided in the same frame wins over a placement", () => {
    const { scheduler, sent, frame } = setup();
    scheduler.update(show(299));
    frame();
    sent.length = 0;
    scheduler.update(show(300));
    scheduler.update({ kind: "hide" });
    frame();
    expect(sent).toEqual(["hide"]);
  });

  it("shows a view that was not shown at once, and what follows in that frame on the next", () => {
    const { scheduler, sent, frame } = setup();
    const other = webviewTab("tab-8", "https://example.org/", "example.org", 0);
    const cases: [string, () => void, string[]][] = [
      ["the first view", () => scheduler.update(show(300)), ["sync 300"]],
      ["the same view resized waits", () => scheduler.update(show(310)), []],
      ["more in that frame wait too", () => scheduler.update(show(320)), []],
      ["the frame sends the latest", frame, ["sync 320"]],
      ["a hide waits for a frame", () => scheduler.update({ kind: "hide" }), []],
      ["which sends it", frame, ["hide"]],
      ["shown again after the hide", () => scheduler.update(show(330)), ["sync 330"]],
      ["more within that frame wait", () => scheduler.update(show(340)), []],
      ["frame", frame, ["sync 340"]],
      [
        "another tab",
        () =>
          scheduler.update(decidePlacement({ ...base, tab: other, rect: { ...rect, width: 350 } })),
        ["sync 350"],
      ],
    ];
    for (const [why, step, expected] of cases) {
      sent.length = 0;
      step();
      expect(sent, why).toEqual(expected);
    }
  });

  it("hides again when a placement finishes after a later hide", async () => {
    const { scheduler, sent, frame, pending } = setup();
    scheduler.update(show(300));
    frame();
    scheduler.update({ kind: "hide" });
    frame();
    expect(sent).toEqual(["sync 300", "hide"]);
    pending[0]!();
    await new Promise((r) => setTimeout(r, 0));
    expect(sent).toEqual(["sync 300", "hide", "hide"]);
  });
});
