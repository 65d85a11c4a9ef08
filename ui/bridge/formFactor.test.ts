import { describe, expect, it } from "vitest";
import { detectFormFactor, type DeviceTraits, type FormFactor } from "./formFactor";

const DESKTOP_UA = "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko)";
const base: DeviceTraits = {
  userAgent: DESKTOP_UA,
  platform: "Linux x86_64",
  maxTouchPoints: 0,
  hasTouchEvents: false,
  innerWidth: 1280,
  buildFormFactor: "",
};

const rows: [string, Partial<DeviceTraits>, FormFactor][] = [
  ["a desktop window", {}, "desktop"],
  ["a desktop window narrowed to 639 pixels", { innerWidth: 639 }, "iphone"],
  ["a desktop window at exactly 640 pixels", { innerWidth: 640 }, "desktop"],
  ["an unknown width counts as 1280", { innerWidth: undefined }, "desktop"],
  [
    "the build setting wins over everything",
    { buildFormFactor: "android-tablet", innerWidth: 300 },
    "android-tablet",
  ],
  ["an unknown build setting is ignored", { buildFormFactor: "watch" }, "desktop"],
  [
    "an iPhone, however wide",
    { userAgent: "Mozilla/5.0 (iPhone; CPU iPhone OS 17_0)", innerWidth: 1400 },
    "iphone",
  ],
  ["an iPod", { userAgent: "Mozilla/5.0 (iPod touch)" }, "iphone"],
  ["an iPad", { userAgent: "Mozilla/5.0 (iPad; CPU OS 17_0)" }, "ipad"],
  [
    "iPadOS posing as a Mac, given away by touch",
    { userAgent: "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7)", maxTouchPoints: 5 },
    "ipad",
  ],
  ["a real Mac", { userAgent: "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7)" }, "desktop"],
  [
    "an Android phone",
    { userAgent: "Mozilla/5.0 (Linux; Android 14; Pixel 8)", innerWidth: 412 },
    "android-phone",
  ],
  [
    "an Android tablet from 700 pixels",
    { userAgent: "Mozilla/5.0 (Linux; Android 14; SM-X910)", innerWidth: 700 },
    "android-tablet",
  ],
  ["a platform naming Android", { platform: "Android", innerWidth: 699 }, "android-phone"],
  [
    "a Linux desktop with a touch screen is Android-like",
    { maxTouchPoints: 1, innerWidth: 900 },
    "android-tablet",
  ],
  [
    "touch events alone also make Linux Android-like",
    { hasTouchEvents: true, innerWidth: 500 },
    "android-phone",
  ],
  [
    "a touch Chromebook is not Android-like",
    { userAgent: "Mozilla/5.0 (X11; CrOS x86_64 14541.0.0)", maxTouchPoints: 10, innerWidth: 1000 },
    "ipad",
  ],
  [
    "a Windows touch laptop between 640 and 1080",
    {
      userAgent: "Mozilla/5.0 (Windows NT 10.0; Win64; x64)",
      maxTouchPoints: 10,
      innerWidth: 1080,
    },
    "ipad",
  ],
  [
    "a Windows touch laptop above 1080",
    {
      userAgent: "Mozilla/5.0 (Windows NT 10.0; Win64; x64)",
      maxTouchPoints: 10,
      innerWidth: 1081,
    },
    "desktop",
  ],
];

describe("detectFormFactor", () => {
  it.each(rows)("%s", (_why, traits, expected) => {
    expect(detectFormFactor({ ...base, ...traits })).toBe(expected);
  });
});
