// The command palette's list: which actions it offers for a typed text, and what Enter does.

export interface PaletteAction {
  id: string;
  title: string;
  subtitle?: string;
  shortcut?: string;
}

/** The actions whose title or subtitle contains the text (letter case ignored). */
export function filterPalette<T extends PaletteAction>(actions: readonly T[], input: string): T[] {
  const q = input.trim().toLowerCase();
  if (!q) return [...actions];
  return actions.filter(
    (a) => a.title.toLowerCase().includes(q) || (a.subtitle ?? "").toLowerCase().includes(q),
  );
}

/** Enter: the first action whose title equals the text (letter case ignored), else a search. */
export function paletteEnter<T extends PaletteAction>(
  actions: readonly T[],
  input: string,
): { kind: "action"; action: T } | { kind: "search"; query: string } | { kind: "none" } {
  const q = input.trim();
  if (!q) return { kind: "none" };
  const first = filterPalette(actions, q)[0];
  if (first && first.title.toLowerCase() === q.toLowerCase())
    return { kind: "action", action: first };
  return { kind: "search", query: q };
}
