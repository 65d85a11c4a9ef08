// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { ReactNode } from "react";
import { act, render } from "../test/render";
import { ColorSchemeProvider, useColorScheme } from "../frame/ColorSchemeProvider";
import { useFirebase } from "../frame/FirebaseProvider";
import { useAuth } from "./AuthProvider";
import { useEmotion, useSearch } from "../../features/search";
import { useSettings } from "./SettingsProvider";
import { ThemePaletteProvider, useTheme } from "./ThemePaletteProvider";
import { useWallet } from "./WalletProvider";

const root = document.documentElement;

function paletteOnRoot() {
  return {
    className: root.className,
    preset: root.getAttribute("data-theme-preset"),
    mode: root.getAttribute("data-theme-mode"),
    primary: root.style.getPropertyValue("--primary"),
    background: root.style.getPropertyValue("--background"),
    foreground: root.style.getPropertyValue("--foreground"),
    card: root.style.getPropertyValue("--card"),
    cardForeground: root.style.getPropertyValue("--card-foreground"),
    border: root.style.getPropertyValue("--border"),
    accent: root.style.getPropertyValue("--accent"),
    storedPreset: localStorage.getItem("tovren_theme_preset_id"),
    storedTheme: localStorage.getItem("theme"),
  };
}

const CYBER_PEARL = {
  className: "light",
  preset: "cyber-pearl",
  mode: "light",
  primary: "199 89% 48%",
  background: "215 35% 97%",
  foreground: "222 47% 11%",
  card: "0 0% 100%",
  cardForeground: "222 47% 11%",
  border: "215 25% 86%",
  accent: "270 80% 58%",
  storedPreset: "cyber-pearl",
  storedTheme: "light",
};

const STEALTH_CARBON = {
  className: "dark",
  preset: "stealth-carbon",
  mode: "dark",
  primary: "142 70% 50%",
  background: "0 0% 7%",
  foreground: "140 30% 95%",
  card: "0 0% 11%",
  cardForeground: "140 30% 95%",
  border: "0 0% 20%",
  accent: "142 80% 45%",
  storedPreset: "stealth-carbon",
  storedTheme: "dark",
};

let palette: ReturnType<typeof useTheme> | undefined;
function Probe() {
  palette = useTheme();
  return null;
}

function mountPalette(children: ReactNode = <Probe />) {
  return render(<ThemePaletteProvider>{children}</ThemePaletteProvider>);
}

beforeEach(() => {
  localStorage.clear();
  root.className = "dark"; // as the boot script leaves it
  root.removeAttribute("style");
  palette = undefined;
});

describe("palette provider", () => {
  it.each<[string, string | null, object]>([
    ["nothing stored", null, CYBER_PEARL],
    ["a stored preset", "stealth-carbon", STEALTH_CARBON],
    ["an unknown stored id", "vaporwave", CYBER_PEARL],
  ])("applies the right preset on mount with %s", (_why, stored, expected) => {
    if (stored) localStorage.setItem("tovren_theme_preset_id", stored);
    const view = mountPalette();
    expect(paletteOnRoot()).toEqual(expected);
    expect(root.classList.contains(expected === CYBER_PEARL ? "dark" : "light")).toBe(false);
    view.unmount();
  });

  it("switches presets, falls back to the default for unknown ids and resets", () => {
    const view = mountPalette();
    act(() => palette!.applyPreset("stealth-carbon"));
    expect(paletteOnRoot()).toEqual(STEALTH_CARBON);
    expect(palette!.activePreset.name).toBe("Stealth Carbon");

    act(() => palette!.applyPreset("no-such-theme"));
    expect(paletteOnRoot()).toEqual(CYBER_PEARL);

    act(() => palette!.applyPreset("tovren-royal"));
    act(() => palette!.resetPreset());
    expect(paletteOnRoot()).toEqual(CYBER_PEARL);
    expect(palette!.glowIntensity).toBe("cyber");
    view.unmount();
  });

  it("keeps the colour-scheme provider in step with the preset's mode", () => {
    let scheme: ReturnType<typeof useColorScheme> | undefined;
    function SchemeProbe() {
      scheme = useColorScheme();
      return null;
    }
    const view = render(
      <ColorSchemeProvider>
        <ThemePaletteProvider>
          <Probe />
          <SchemeProbe />
        </ThemePaletteProvider>
      </ColorSchemeProvider>,
    );
    expect(scheme!.theme).toBe("light");
    act(() => palette!.applyPreset("neo-tokyo"));
    expect(scheme!.resolvedTheme).toBe("dark");
    expect(root.className).toBe("dark");
    view.unmount();
  });
});

describe("provider hooks", () => {
  const hooks: [string, () => unknown, string][] = [
    ["useSearch", useSearch, "useSearch must be used within a SearchProvider"],
    ["useAuth", useAuth, "useAuth must be used within an AuthProvider"],
    ["useWallet", useWallet, "useWallet must be used within a WalletProvider"],
    ["useEmotion", useEmotion, "useEmotion must be used within an EmotionProvider"],
    ["useSettings", useSettings, "useSettings must be used within a SettingsProvider"],
    ["useFirebase", useFirebase, "useFirebase must be used within a FirebaseProvider"],
    ["useTheme", useTheme, "useTheme must be used within a ThemeProvider"],
  ];

  afterEach(() => vi.restoreAllMocks());

  it.each(hooks)("%s outside its provider throws its text", (_name, hook, text) => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    function Bare() {
      hook();
      return null;
    }
    expect(() => render(<Bare />)).toThrow(text);
  });
});
