// The theme suite: the palette presets as cards, the glow intensity and a quick way back to the
// light default.
import { useTheme } from "../../components/providers/ThemePaletteProvider";
import type { GlowIntensity } from "../../lib/themePresets";

const GLOWS: { id: GlowIntensity; label: string }[] = [
  { id: "subtle", label: "Subtle Clean" },
  { id: "cyber", label: "Cyberpunk 2030" },
  { id: "overdrive", label: "🔥 Overdrive Glow" },
];

export function ThemeDialog() {
  const { presets, activePreset, applyPreset, resetPreset, glowIntensity, setGlowIntensity } =
    useTheme();
  return (
    <div className="flex flex-col gap-4" data-testid="theme-suite">
      <h3 className="text-lg font-black tracking-widest">2030 FUTURISTIC THEME SUITE</h3>
      <div className="grid gap-3 sm:grid-cols-2">
        {presets.map((p) => {
          const active = p.id === activePreset.id;
          return (
            <button
              key={p.id}
              type="button"
              onClick={() => applyPreset(p.id)}
              aria-pressed={active}
              className={`flex flex-col gap-2 rounded-xl border p-3 text-left ${active ? "ring-2 ring-primary" : ""}`}
            >
              <span className="h-12 rounded-lg" style={{ background: p.previewGradient }} />
              <span className="flex items-center justify-between gap-2">
                <span className="flex items-center gap-2 font-bold">
                  <span className="h-2.5 w-2.5 rounded-full" style={{ background: p.dotColor }} />
                  {p.name}
                </span>
                {active && (
                  <span className="rounded bg-primary px-1.5 text-[10px] font-bold text-background">
                    ACTIVE
                  </span>
                )}
              </span>
              <span className="text-xs opacity-75">{p.tagline}</span>
            </button>
          );
        })}
      </div>
      <div className="flex flex-wrap gap-2">
        {GLOWS.map((g) => (
          <button
            key={g.id}
            type="button"
            aria-pressed={glowIntensity === g.id}
            onClick={() => setGlowIntensity(g.id)}
            className={`rounded-lg border px-3 py-1.5 text-sm ${glowIntensity === g.id ? "bg-primary font-bold text-background" : ""}`}
          >
            {g.label}
          </button>
        ))}
      </div>
      <button
        type="button"
        onClick={resetPreset}
        className="self-start rounded-lg border px-3 py-1.5 text-sm"
      >
        Switch to Cyber-Pearl Light
      </button>
    </div>
  );
}
