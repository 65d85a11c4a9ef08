// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from "vitest";
import { INDEX_REWRITE_SCRIPT, THEME_BOOT_SCRIPT } from "./head";

function runBoot(stored: string | null, prefersDark: boolean) {
  const root = document.documentElement;
  root.className = "";
  root.style.colorScheme = "";
  localStorage.clear();
  if (stored !== null) localStorage.setItem("theme", stored);
  vi.stubGlobal("matchMedia", (q: string) => ({ matches: q.includes("dark") && prefersDark }));
  new Function(THEME_BOOT_SCRIPT)();
  return { className: root.className, scheme: root.style.colorScheme };
}

afterEach(() => vi.unstubAllGlobals());

describe("theme boot script", () => {
  it.each<[string | null, boolean, string]>([
    [null, false, "dark"],
    ["light", true, "light"],
    ["dark", false, "dark"],
    ["system", false, "light"],
    ["system", true, "dark"],
    ["sepia", false, "dark"],
  ])("stored %s with the system preferring dark=%s paints %s", (stored, prefersDark, mode) => {
    expect(runBoot(stored, prefersDark)).toEqual({ className: mode, scheme: mode });
  });

  it("replaces a class left by an earlier scheme", () => {
    document.documentElement.className = "light";
    localStorage.setItem("theme", "dark");
    new Function(THEME_BOOT_SCRIPT)();
    expect(document.documentElement.className).toBe("dark");
  });
});

describe("index rewrite script", () => {
  it("shows /index.html as / keeping query and fragment, and leaves other paths alone", () => {
    history.replaceState(null, "", "/index.html?q=tides&tab=news#top");
    new Function(INDEX_REWRITE_SCRIPT)();
    expect(location.pathname + location.search + location.hash).toBe("/?q=tides&tab=news#top");

    history.replaceState(null, "", "/browser?q=x");
    new Function(INDEX_REWRITE_SCRIPT)();
    expect(location.pathname + location.search).toBe("/browser?q=x");
  });
});
