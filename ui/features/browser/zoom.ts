// Page zoom of a web-view tab: Ctrl+Plus and Ctrl+Minus step through fixed levels, Ctrl+0
// goes back to 100 %.

export const ZOOM_LEVELS: readonly number[] = [
  0.3, 0.5, 0.67, 0.75, 0.8, 0.9, 1, 1.1, 1.25, 1.5, 1.75, 2, 2.5, 3, 4, 5,
];

/** The next level from `level` in direction `step` (0: reset); stays within the levels. */
export function nextZoom(level: number, step: 1 | -1 | 0): number {
  if (step === 0 || !Number.isFinite(level)) return 1;
  if (step > 0) return ZOOM_LEVELS.find((z) => z > level + 1e-9) ?? ZOOM_LEVELS.at(-1)!;
  return [...ZOOM_LEVELS].reverse().find((z) => z < level - 1e-9) ?? ZOOM_LEVELS[0]!;
}

/** "125%" for the indicator. */
export function zoomLabel(level: number): string {
  return Math.round(level * 100) + "%";
}
