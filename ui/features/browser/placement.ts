// Placing the active tab's native web view over the content area. Every event measures at
// once; what is sent to the native core is the latest decision, at most once per animation
// frame.
import type { NativeTabWebviewBounds } from "../../bridge";
import type { BrowserTab } from "./model";

export const MIN_PLACEMENT_SIZE = 20;

export type Placement = { kind: "hide" } | { kind: "show"; bounds: NativeTabWebviewBounds };

export interface PlacementInput {
  desktopNative: boolean;
  tab: BrowserTab | undefined;
  /** A dialog, panel or full-window view of the page is over the content area. */
  overlay: boolean;
  /** The content area shows something of the page's own instead (an error card). */
  covered: boolean;
  /** The content element's rectangle in CSS pixels, or null when it is not mounted. */
  rect: { left: number; top: number; width: number; height: number } | null;
}

/** What to send for the current state; null outside the desktop program (nothing is sent). */
export function decidePlacement(input: PlacementInput): Placement | null {
  if (!input.desktopNative) return null;
  const { tab, rect } = input;
  if (
    !tab ||
    tab.mode !== "webview" ||
    !tab.url ||
    tab.isPhishingAlert ||
    tab.isGhostMode ||
    input.overlay ||
    input.covered ||
    !rect
  ) {
    return { kind: "hide" };
  }
  if (rect.width < MIN_PLACEMENT_SIZE || rect.height < MIN_PLACEMENT_SIZE) return { kind: "hide" };
  return {
    kind: "show",
    bounds: {
      tabId: tab.id,
      url: tab.url,
      x: Math.round(rect.left),
      y: Math.round(rect.top),
      width: Math.round(rect.width),
      height: Math.round(rect.height),
      visible: true,
    },
  };
}

export interface PlacementSink {
  sync: (bounds: NativeTabWebviewBounds) => Promise<unknown>;
  hideAll: () => Promise<unknown>;
}

export interface FrameClock {
  request: (cb: () => void) => number;
  cancel: (handle: number) => void;
}

/**
 * Coalesces placement requests: `update(decision)` may be called for every event; the latest
 * decision goes out on the next frame. A view to show that was not shown by the last decision
 * (a tab opened or switched to, an overlay closed) goes out at once when no frame is due, as
 * waiting for a frame only delays its page; what follows in that frame waits for the next.
 * Native placements may complete in any order, so when a placement finishes after a later
 * decision to hide, the hide is sent again.
 */
export class PlacementScheduler {
  private pending: Placement | null = null;
  private frame: number | null = null;
  private last: Placement | null = null;

  constructor(
    private readonly sink: PlacementSink,
    private readonly clock: FrameClock,
  ) {}

  update(decision: Placement | null): void {
    if (!decision) return;
    this.pending = decision;
    if (this.frame !== null) return;
    if (this.showsAnotherView(decision)) this.flush();
    this.frame = this.clock.request(() => this.flush());
  }

  private showsAnotherView(decision: Placement): boolean {
    if (decision.kind !== "show") return false;
    const last = this.last;
    return (
      last?.kind !== "show" ||
      last.bounds.tabId !== decision.bounds.tabId ||
      last.bounds.url !== decision.bounds.url
    );
  }

  /** Sends the pending decision now (used by the frame callback and when tearing down). */
  flush(): void {
    this.frame = null;
    const decision = this.pending;
    this.pending = null;
    if (!decision) return;
    this.last = decision;
    if (decision.kind === "hide") {
      void this.sink.hideAll().catch(() => {});
      return;
    }
    void this.sink
      .sync(decision.bounds)
      .catch(() => {})
      .then(() => {
        if (this.last?.kind === "hide" && this.frame === null) void this.sink.hideAll();
      });
  }

  dispose(): void {
    if (this.frame !== null) this.clock.cancel(this.frame);
    this.frame = null;
    this.pending = null;
  }
}
