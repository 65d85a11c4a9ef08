// "Research Notebook": notes kept in local storage, clipped from the active page or search.
import { useEffect, useState } from "react";
import { saveDownload } from "../../bridge";
import {
  clipNote,
  noteFileName,
  NOTES_STORAGE_KEY,
  parseNotes,
  type ClipContext,
  type Note,
} from "./notes";

function loadNotes(): Note[] {
  try {
    return parseNotes(window.localStorage.getItem(NOTES_STORAGE_KEY));
  } catch {
    return [];
  }
}

export function NotebookTab({ context }: { context: ClipContext }) {
  const [notes, setNotes] = useState<Note[]>(loadNotes);
  const [selectedId, setSelectedId] = useState<string | null>(() => loadNotes()[0]?.id ?? null);
  useEffect(() => {
    try {
      window.localStorage.setItem(NOTES_STORAGE_KEY, JSON.stringify(notes));
    } catch {
      // notes stay in memory
    }
  }, [notes]);
  const selected = notes.find((n) => n.id === selectedId) ?? null;
  const update = (patch: Partial<Note>) =>
    setNotes((list) =>
      list.map((n) => (n.id === selectedId ? { ...n, ...patch, updatedAt: Date.now() } : n)),
    );
  const clip = () => {
    const selection = window.getSelection()?.toString() ?? "";
    const note = clipNote(
      { ...context, selection: selection || context.selection },
      Date.now(),
      new Date().toLocaleString(),
    );
    setNotes((list) => [note, ...list]);
    setSelectedId(note.id);
  };
  return (
    <div className="grid gap-3 md:grid-cols-[200px_1fr]">
      <aside className="flex flex-col gap-2">
        <button
          type="button"
          onClick={clip}
          className="rounded-lg bg-primary px-3 py-1.5 text-sm font-bold text-background"
        >
          Clip from current context
        </button>
        <ul className="flex flex-col gap-1 text-sm">
          {notes.map((n) => (
            <li key={n.id}>
              <button
                type="button"
                onClick={() => setSelectedId(n.id)}
                className={`w-full truncate rounded px-2 py-1 text-left ${n.id === selectedId ? "bg-primary/20 font-semibold" : ""}`}
              >
                {n.title}
              </button>
            </li>
          ))}
        </ul>
      </aside>
      {selected ? (
        <section className="flex flex-col gap-2">
          <input
            value={selected.title}
            onChange={(e) => update({ title: e.target.value })}
            aria-label="Note title"
            className="rounded border bg-background px-2 py-1 font-bold"
          />
          <textarea
            value={selected.content}
            onChange={(e) => update({ content: e.target.value })}
            aria-label="Note content"
            rows={12}
            className="rounded border bg-background p-2 font-mono text-xs"
          />
          <div className="flex gap-2">
            <button
              type="button"
              className="rounded border px-2 py-1 text-sm"
              onClick={() =>
                void saveDownload(
                  new Blob([selected.content], { type: "text/markdown" }),
                  noteFileName(selected.title),
                )
              }
            >
              Export Markdown
            </button>
            <button
              type="button"
              className="rounded border px-2 py-1 text-sm text-red-500"
              onClick={() => {
                setNotes((list) => list.filter((n) => n.id !== selected.id));
                setSelectedId(null);
              }}
            >
              Delete
            </button>
          </div>
        </section>
      ) : (
        <p className="text-sm opacity-70">
          No note selected. Clip the current page or search to start one.
        </p>
      )}
    </div>
  );
}
