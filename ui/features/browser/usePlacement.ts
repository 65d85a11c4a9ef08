// Keeps the active tab's native web view over the content element: measured on every resize of
// the element, every window resize and every scroll anywhere in the page, and whenever what
// decides the placement changes; sent at most once per animation frame.
import { useEffect, useRef, type RefObject } from "react";
import {
  hideAllTabWebviews,
  invokeNative,
  isDesktopNative,
  isNativeShell,
  syncTabWebview,
} from "../../bridge";
import { activeTab } from "./model";
import { decidePlacement, PlacementScheduler } from "./placement";
import { getBrowserState, isOverlayShown, subscribeBrowser, type BrowserState } from "./store";

// What the placement depends on in the store; anything else changing sends nothing.
function placementKey(s: BrowserState): string {
  const tab = activeTab(s.tabs);
  return JSON.stringify([
    tab?.id,
    tab?.mode,
    tab?.url,
    tab?.isPhishingAlert,
    tab?.isGhostMode,
    isOverlayShown(s),
    s.sidePanel.open,
    s.fullscreen,
    tab ? Boolean(s.runtime[tab.id]?.loadError) : false,
  ]);
}

// Hides every tab view whatever the window's size now is: used when the desktop layout goes
// away (the bridge's own hide is a no-op once the window is at phone size).
function hideAllNow(): void {
  if (isNativeShell()) void invokeNative("hide_all_tab_webviews").catch(() => {});
}

export function usePlacement(ref: RefObject<HTMLElement | null>, desktopNative: boolean): void {
  const wasDesktop = useRef(desktopNative);

  useEffect(() => {
    // Leaving the desktop layout (a window narrowed to phone size) stops placement traffic; the
    // view shown until then must not stay over the phone layout.
    if (wasDesktop.current && !desktopNative) hideAllNow();
    wasDesktop.current = desktopNative;
    if (!desktopNative) return;

    const scheduler = new PlacementScheduler(
      { sync: syncTabWebview, hideAll: hideAllTabWebviews },
      {
        request: (cb) => window.requestAnimationFrame(cb),
        cancel: (h) => window.cancelAnimationFrame(h),
      },
    );
    const measure = () => {
      const s = getBrowserState();
      const tab = activeTab(s.tabs);
      const el = ref.current;
      const r = el && el.isConnected ? el.getBoundingClientRect() : null;
      scheduler.update(
        decidePlacement({
          desktopNative: isDesktopNative(),
          tab,
          overlay: isOverlayShown(s),
          covered: tab ? Boolean(s.runtime[tab.id]?.loadError) : false,
          rect: r && { left: r.left, top: r.top, width: r.width, height: r.height },
        }),
      );
    };

    let key = placementKey(getBrowserState());
    const unsubscribe = subscribeBrowser(() => {
      const next = placementKey(getBrowserState());
      if (next === key) return;
      key = next;
      measure();
    });
    const observer = typeof ResizeObserver === "undefined" ? null : new ResizeObserver(measure);
    if (ref.current) observer?.observe(ref.current);
    window.addEventListener("resize", measure);
    document.addEventListener("scroll", measure, { capture: true, passive: true });
    measure();

    return () => {
      unsubscribe();
      observer?.disconnect();
      window.removeEventListener("resize", measure);
      document.removeEventListener("scroll", measure, { capture: true });
      scheduler.dispose();
      hideAllNow();
    };
  }, [ref, desktopNative]);
}
