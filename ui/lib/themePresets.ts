// The palette presets of the theme suite. Colours are HSL triples written for
// `hsl(var(--name))`: hue, saturation %, lightness %.

export type PresetMode = "light" | "dark";

export interface PaletteColors {
  primary: string;
  background: string;
  foreground: string;
  card: string;
  cardForeground: string;
  border: string;
  accent: string;
}

export interface ThemePreset {
  id: string;
  name: string;
  mode: PresetMode;
  colors: PaletteColors;
  tagline: string;
  previewGradient: string;
  accentColor: string;
  dotColor: string;
}

export type GlowIntensity = "subtle" | "cyber" | "overdrive";

export const DEFAULT_PRESET_ID = "cyber-pearl";
export const PRESET_STORAGE_KEY = "tovren_theme_preset_id";
export const THEME_STORAGE_KEY = "theme";

export const THEME_PRESETS: readonly ThemePreset[] = [
  {
    id: "cyber-pearl",
    name: "2030 Cyber-Pearl",
    mode: "light",
    colors: {
      primary: "199 89% 48%",
      background: "215 35% 97%",
      foreground: "222 47% 11%",
      card: "0 0% 100%",
      cardForeground: "222 47% 11%",
      border: "215 25% 86%",
      accent: "270 80% 58%",
    },
    tagline: "Luminous Holographic Opal — Bright, Sexy & Vibrant",
    previewGradient: "linear-gradient(135deg, #f0f9ff 0%, #e0f2fe 40%, #ede9fe 100%)",
    accentColor: "#0ea5e9",
    dotColor: "#a855f7",
  },
  {
    id: "neo-tokyo",
    name: "Neo-Tokyo 2030",
    mode: "dark",
    colors: {
      primary: "280 85% 65%",
      background: "245 30% 8%",
      foreground: "210 40% 98%",
      card: "245 25% 12%",
      cardForeground: "210 40% 98%",
      border: "245 20% 22%",
      accent: "185 100% 50%",
    },
    tagline: "Neon Magenta Rain over Midnight Indigo",
    previewGradient: "linear-gradient(135deg, #0f0c29 0%, #302b63 55%, #c026d3 100%)",
    accentColor: "#c084fc",
    dotColor: "#22d3ee",
  },
  {
    id: "tovren-royal",
    name: "Tovren Royal",
    mode: "dark",
    colors: {
      primary: "45 93% 58%",
      background: "160 30% 6%",
      foreground: "45 100% 95%",
      card: "160 25% 10%",
      cardForeground: "45 100% 95%",
      border: "160 20% 20%",
      accent: "158 80% 45%",
    },
    tagline: "Imperial Gold & Keelstone Deep Emerald",
    previewGradient: "linear-gradient(135deg, #022c22 0%, #064e3b 55%, #facc15 100%)",
    accentColor: "#facc15",
    dotColor: "#10b981",
  },
  {
    id: "quantum-cyan",
    name: "Quantum Hyper-Cyan",
    mode: "dark",
    colors: {
      primary: "185 96% 45%",
      background: "215 35% 8%",
      foreground: "180 100% 95%",
      card: "215 30% 12%",
      cardForeground: "180 100% 95%",
      border: "215 25% 22%",
      accent: "190 90% 50%",
    },
    tagline: "Deep Ocean Slate with Hyper-Cyan Circuits",
    previewGradient: "linear-gradient(135deg, #0b1220 0%, #0e3a4f 55%, #06b6d4 100%)",
    accentColor: "#06b6d4",
    dotColor: "#67e8f9",
  },
  {
    id: "solar-flare",
    name: "Solar Flare 2030",
    mode: "dark",
    colors: {
      primary: "25 95% 55%",
      background: "20 25% 8%",
      foreground: "30 100% 96%",
      card: "20 20% 12%",
      cardForeground: "30 100% 96%",
      border: "20 20% 22%",
      accent: "345 85% 58%",
    },
    tagline: "Molten Amber Corona on Charred Basalt",
    previewGradient: "linear-gradient(135deg, #1c1210 0%, #7c2d12 55%, #f97316 100%)",
    accentColor: "#f97316",
    dotColor: "#f43f5e",
  },
  {
    id: "stealth-carbon",
    name: "Stealth Carbon",
    mode: "dark",
    colors: {
      primary: "142 70% 50%",
      background: "0 0% 7%",
      foreground: "140 30% 95%",
      card: "0 0% 11%",
      cardForeground: "140 30% 95%",
      border: "0 0% 20%",
      accent: "142 80% 45%",
    },
    tagline: "Matte Carbon Fibre with Phosphor Green Signals",
    previewGradient: "linear-gradient(135deg, #0a0a0a 0%, #1f1f1f 60%, #22c55e 100%)",
    accentColor: "#22c55e",
    dotColor: "#4ade80",
  },
];

/** The preset with that id, or the default one for an unknown id. */
export function presetById(id: string | null | undefined): ThemePreset {
  return (
    THEME_PRESETS.find((p) => p.id === id) ??
    (THEME_PRESETS.find((p) => p.id === DEFAULT_PRESET_ID) as ThemePreset)
  );
}

/** Style property → colour key, in the order they are written. */
export const PALETTE_PROPERTIES: readonly [string, keyof PaletteColors][] = [
  ["--primary", "primary"],
  ["--background", "background"],
  ["--foreground", "foreground"],
  ["--card", "card"],
  ["--card-foreground", "cardForeground"],
  ["--border", "border"],
  ["--accent", "accent"],
];
