// The research notebook's pure parts: notes, the clip from the active context, storage and the
// Markdown export's file name.

export const NOTES_STORAGE_KEY = "tovren_keelstone_notes_v5";

export interface Note {
  id: string;
  workspaceId: string;
  title: string;
  sourceUrl?: string;
  content: string;
  updatedAt: number;
}

export interface ClipContext {
  workspaceId: string;
  title?: string;
  query?: string;
  url?: string;
  selection?: string;
}

/** A new note clipped from the active context (page, search, selected text). */
export function clipNote(ctx: ClipContext, nowMs: number, localTime: string): Note {
  const title = ctx.title?.trim() || (ctx.query ? "Dossier: " + ctx.query : "Research Note");
  const heading = ctx.title?.trim() || ctx.query || "Keelstone Clip";
  const lines = [
    "# " + heading,
    "",
    "Workspace: `" + ctx.workspaceId + "`",
    "Captured: " + localTime,
  ];
  if (ctx.url) lines.push("Source: " + ctx.url);
  lines.push("", "---", "");
  const quote = (ctx.selection ?? "").split("\n").map((l) => "> " + l);
  lines.push(...quote);
  const note: Note = {
    id: "note-" + nowMs,
    workspaceId: ctx.workspaceId,
    title,
    content: lines.join("\n"),
    updatedAt: nowMs,
  };
  if (ctx.url) note.sourceUrl = ctx.url;
  return note;
}

/** The stored notes; anything unreadable gives an empty list. */
export function parseNotes(raw: string | null): Note[] {
  if (!raw) return [];
  try {
    const list: unknown = JSON.parse(raw);
    if (!Array.isArray(list)) return [];
    return list.filter(
      (n): n is Note =>
        !!n &&
        typeof n === "object" &&
        typeof n.id === "string" &&
        typeof n.title === "string" &&
        typeof n.content === "string",
    );
  } catch {
    return [];
  }
}

/**
 * The export name of a note: its title lower-cased, every run of characters other than a–z and
 * 0–9 turned into one "-", cut to 40 characters ("tovren-note" when nothing is left), + ".md".
 */
export function noteFileName(title: string): string {
  const stem = title
    .toLowerCase()
    .replace(/[^a-z0-9]+/g, "-")
    .slice(0, 40);
  return (stem || "tovren-note") + ".md";
}
