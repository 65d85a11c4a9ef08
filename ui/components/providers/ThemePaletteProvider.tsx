// The colour palette of the whole interface: one of the theme suite's presets, put on the root
// element as a light/dark class, two data attributes and seven colour properties.
import {
  createContext,
  useCallback,
  useContext,
  useEffect,
  useMemo,
  useState,
  type ReactNode,
} from "react";
import {
  DEFAULT_PRESET_ID,
  PALETTE_PROPERTIES,
  PRESET_STORAGE_KEY,
  THEME_PRESETS,
  THEME_STORAGE_KEY,
  presetById,
  type GlowIntensity,
  type ThemePreset,
} from "../../lib/themePresets";
import { useOptionalColorScheme } from "../frame/ColorSchemeProvider";

interface PaletteValue {
  presets: readonly ThemePreset[];
  activePreset: ThemePreset;
  applyPreset: (id: string) => void;
  resetPreset: () => void;
  glowIntensity: GlowIntensity;
  setGlowIntensity: (glow: GlowIntensity) => void;
}

const PaletteContext = createContext<PaletteValue | null>(null);

/** Writes a preset onto the document and remembers it; unknown ids get the default preset. */
export function applyPresetToDocument(id: string | null | undefined): ThemePreset {
  const preset = presetById(id);
  const root = document.documentElement;
  root.classList.remove(preset.mode === "dark" ? "light" : "dark");
  root.classList.add(preset.mode);
  root.setAttribute("data-theme-preset", preset.id);
  root.setAttribute("data-theme-mode", preset.mode);
  for (const [property, key] of PALETTE_PROPERTIES) {
    root.style.setProperty(property, preset.colors[key]);
  }
  try {
    // Written only when different: every page applies the stored preset as it starts.
    const storage = window.localStorage;
    if (storage.getItem(PRESET_STORAGE_KEY) !== preset.id) {
      storage.setItem(PRESET_STORAGE_KEY, preset.id);
    }
    if (storage.getItem(THEME_STORAGE_KEY) !== preset.mode) {
      storage.setItem(THEME_STORAGE_KEY, preset.mode);
    }
  } catch {
    // the palette still applies for this page
  }
  return preset;
}

function storedPresetId(): string | null {
  try {
    return window.localStorage.getItem(PRESET_STORAGE_KEY);
  } catch {
    return null;
  }
}

/** Puts the stored preset (or the default one) on the document, as a page starts. */
export function applyStoredPalette(): ThemePreset {
  return applyPresetToDocument(storedPresetId());
}

export function ThemePaletteProvider({ children }: { children: ReactNode }) {
  const [activePreset, setActivePreset] = useState<ThemePreset>(() => presetById(storedPresetId()));
  const [glowIntensity, setGlowIntensity] = useState<GlowIntensity>("cyber");
  const scheme = useOptionalColorScheme();
  const setScheme = scheme?.setTheme;

  const applyPreset = useCallback(
    (id: string) => {
      const preset = applyPresetToDocument(id);
      setActivePreset(preset);
      // Keep the colour-scheme provider's idea of the scheme in step with the palette.
      setScheme?.(preset.mode);
    },
    [setScheme],
  );

  const resetPreset = useCallback(() => applyPreset(DEFAULT_PRESET_ID), [applyPreset]);

  useEffect(() => {
    applyPreset(storedPresetId() ?? DEFAULT_PRESET_ID);
    // Once, on mount: later changes come through applyPreset.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  const value = useMemo(
    () => ({
      presets: THEME_PRESETS,
      activePreset,
      applyPreset,
      resetPreset,
      glowIntensity,
      setGlowIntensity,
    }),
    [activePreset, applyPreset, resetPreset, glowIntensity],
  );
  return <PaletteContext.Provider value={value}>{children}</PaletteContext.Provider>;
}

export function useTheme(): PaletteValue {
  const ctx = useContext(PaletteContext);
  if (!ctx) throw new Error("useTheme must be used within a ThemeProvider");
  return ctx;
}
