// Which layout the pages use, and whether they drive native tab webviews.
import { useEffect, useState } from "react";
import { isNativeShell } from "./native";

export type FormFactor = "iphone" | "ipad" | "android-phone" | "android-tablet" | "desktop";

const FORM_FACTORS: readonly FormFactor[] = [
  "iphone",
  "ipad",
  "android-phone",
  "android-tablet",
  "desktop",
];

/** What the detection looks at; read from the window when not given. */
export interface DeviceTraits {
  userAgent: string;
  platform: string;
  maxTouchPoints: number;
  hasTouchEvents: boolean;
  /** Inner width in CSS pixels; undefined when unknown. */
  innerWidth: number | undefined;
  /** Build-time override; empty when the build sets none. */
  buildFormFactor: string;
}

function currentTraits(): DeviceTraits {
  const w = typeof window === "undefined" ? undefined : window;
  const nav = typeof navigator === "undefined" ? undefined : navigator;
  return {
    userAgent: nav?.userAgent ?? "",
    platform: nav?.platform ?? "",
    maxTouchPoints: nav?.maxTouchPoints ?? 0,
    hasTouchEvents: w !== undefined && "ontouchstart" in w,
    innerWidth: w?.innerWidth,
    buildFormFactor: __TOVREN_FORM_FACTOR__,
  };
}

export function detectFormFactor(traits: Partial<DeviceTraits> = {}): FormFactor {
  const t: DeviceTraits = { ...currentTraits(), ...traits };
  if ((FORM_FACTORS as readonly string[]).includes(t.buildFormFactor)) {
    return t.buildFormFactor as FormFactor;
  }
  const width =
    typeof t.innerWidth === "number" && Number.isFinite(t.innerWidth) && t.innerWidth > 0
      ? t.innerWidth
      : 1280;
  const ua = t.userAgent;
  const multiTouch = t.maxTouchPoints > 1;

  if (/iPhone|iPod/.test(ua)) return "iphone";
  if (/iPad/.test(ua) || (/Macintosh/.test(ua) && multiTouch)) return "ipad";

  const anyTouch = t.maxTouchPoints > 0 || t.hasTouchEvents;
  const androidLike =
    /Android/i.test(ua) ||
    t.platform.toLowerCase().includes("android") ||
    (/Linux|X11/.test(ua) && !/CrOS/.test(ua) && anyTouch);
  if (androidLike) return width >= 700 ? "android-tablet" : "android-phone";

  if (width < 640) return "iphone";
  if (width <= 1080 && multiTouch) return "ipad";
  return "desktop";
}

/** True inside the desktop shell at desktop size: only then are native tab webviews driven. */
export function isDesktopNative(): boolean {
  return isNativeShell() && detectFormFactor() === "desktop";
}

/** The form factor, re-evaluated on every window resize. */
export function useFormFactor(): FormFactor {
  const [formFactor, setFormFactor] = useState<FormFactor>(() => detectFormFactor());
  useEffect(() => {
    const update = () => setFormFactor(detectFormFactor());
    update();
    window.addEventListener("resize", update);
    return () => window.removeEventListener("resize", update);
  }, []);
  return formFactor;
}
