// Light or dark for the whole document: a class on the root element and its colour scheme,
// remembered under the "theme" key that the boot script reads before the first paint.
import {
  createContext,
  useCallback,
  useContext,
  useEffect,
  useMemo,
  useState,
  type ReactNode,
} from "react";

export type ColorScheme = "light" | "dark" | "system";

interface ColorSchemeValue {
  theme: ColorScheme;
  resolvedTheme: "light" | "dark";
  setTheme: (theme: ColorScheme) => void;
}

const STORAGE_KEY = "theme";
const DEFAULT_SCHEME: ColorScheme = "dark";
const ColorSchemeContext = createContext<ColorSchemeValue | null>(null);

function storedScheme(): ColorScheme {
  try {
    const v = window.localStorage.getItem(STORAGE_KEY);
    if (v === "light" || v === "dark" || v === "system") return v;
  } catch {
    // storage may be unavailable
  }
  return DEFAULT_SCHEME;
}

function systemPrefersDark(): boolean {
  try {
    return window.matchMedia("(prefers-color-scheme: dark)").matches;
  } catch {
    return true;
  }
}

function resolve(theme: ColorScheme): "light" | "dark" {
  return theme === "system" ? (systemPrefersDark() ? "dark" : "light") : theme;
}

/** Puts the scheme on the root element with transitions held off, so nothing animates. */
export function applyColorScheme(mode: "light" | "dark"): void {
  const root = document.documentElement;
  const freeze = document.createElement("style");
  freeze.textContent = "*,*::before,*::after{transition:none!important}";
  document.head.appendChild(freeze);
  root.classList.remove(mode === "dark" ? "light" : "dark");
  root.classList.add(mode);
  root.style.colorScheme = mode;
  // Force a style pass before transitions come back.
  void window.getComputedStyle(document.body).opacity;
  window.setTimeout(() => freeze.remove(), 1);
}

export function ColorSchemeProvider({ children }: { children: ReactNode }) {
  // The boot script has already painted the stored scheme; only changes are applied here.
  const [theme, setThemeState] = useState<ColorScheme>(storedScheme);
  const [resolvedTheme, setResolved] = useState<"light" | "dark">(() => resolve(storedScheme()));

  const setTheme = useCallback((next: ColorScheme) => {
    try {
      window.localStorage.setItem(STORAGE_KEY, next);
    } catch {
      // keep the choice for this page only
    }
    const mode = resolve(next);
    setThemeState(next);
    setResolved(mode);
    applyColorScheme(mode);
  }, []);

  useEffect(() => {
    if (theme !== "system") return;
    const query = window.matchMedia("(prefers-color-scheme: dark)");
    const follow = () => {
      const mode = query.matches ? "dark" : "light";
      setResolved(mode);
      applyColorScheme(mode);
    };
    query.addEventListener("change", follow);
    return () => query.removeEventListener("change", follow);
  }, [theme]);

  const value = useMemo(
    () => ({ theme, resolvedTheme, setTheme }),
    [theme, resolvedTheme, setTheme],
  );
  return <ColorSchemeContext.Provider value={value}>{children}</ColorSchemeContext.Provider>;
}

/** The colour scheme, or null outside the provider (the palette works without it). */
export function useOptionalColorScheme(): ColorSchemeValue | null {
  return useContext(ColorSchemeContext);
}

export function useColorScheme(): ColorSchemeValue {
  const ctx = useContext(ColorSchemeContext);
  if (!ctx) throw new Error("useColorScheme must be used within a ColorSchemeProvider");
  return ctx;
}
