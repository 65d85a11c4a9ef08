import { describe, expect, it } from "vitest";
import { clipNote, noteFileName, parseNotes } from "./notes";

describe("noteFileName", () => {
  it.each([
    ["Dossier: Ada Lovelace", "dossier-ada-lovelace.md"],
    ["  Tides & Moons!! ", "-tides-moons-.md"],
    ["Zürich 2030", "z-rich-2030.md"],
    ["", "tovren-note.md"],
    ["a".repeat(50), "a".repeat(40) + ".md"],
    ["Research Note", "research-note.md"],
  ])("%j → %s", (title, name) => {
    expect(noteFileName(title)).toBe(name);
  });
});

describe("clipNote", () => {
  it("clips a page with its source, workspace, time and the selection as a quotation", () => {
    const note = clipNote(
      {
        workspaceId: "research",
        title: "Tides",
        url: "https://a.example/t",
        selection: "line one\nline two",
      },
      1700000000000,
      "13/12/2026, 10:00:00",
    );
    expect(note).toMatchObject({
      id: "note-1700000000000",
      title: "Tides",
      sourceUrl: "https://a.example/t",
    });
    expect(note.content).toBe(
      "# Tides\n\nWorkspace: `research`\nCaptured: 13/12/2026, 10:00:00\nSource: https://a.example/t\n\n---\n\n> line one\n> line two",
    );
  });

  it.each([
    [{ workspaceId: "w", query: "moon" }, "Dossier: moon", "# moon"],
    [{ workspaceId: "w" }, "Research Note", "# Keelstone Clip"],
  ])("names a clip without a title from %j", (ctx, title, heading) => {
    const note = clipNote(ctx, 1, "t");
    expect(note.title).toBe(title);
    expect(note.content.startsWith(heading + "\n")).toBe(true);
    expect(note.content).not.toContain("Source:");
  });

  it("reads stored notes defensively", () => {
    expect(parseNotes(null)).toEqual([]);
    expect(parseNotes("{oops")).toEqual([]);
    expect(parseNotes('[{"id":"note-1","title":"a","content":"b"},{"id":2}]')).toHaveLength(1);
  });
});
