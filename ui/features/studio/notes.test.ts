import { describe, expect, it } from "vitest";
import { noteFileName } from "./notes";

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
