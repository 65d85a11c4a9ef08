import { describe, expect, it } from "vitest";
import { shortcutFor, type KeyLike } from "./shortcuts";

// "Ctrl+Shift+T" → a key event; letters and digits carry their physical code.
function key(combo: string): KeyLike {
  const parts = combo.split("+");
  const name = parts.pop()!;
  const code = /^[A-Z]$/.test(name)
    ? "Key" + name
    : /^[0-9]$/.test(name)
      ? "Digit" + name
      : name === "["
        ? "BracketLeft"
        : name === "]"
          ? "BracketRight"
          : name;
  return {
    key: name.length === 1 ? name.toLowerCase() : name,
    code,
    ctrlKey: parts.includes("Ctrl"),
    metaKey: parts.includes("Cmd"),
    altKey: parts.includes("Alt"),
    shiftKey: parts.includes("Shift"),
  };
}

describe("shortcuts", () => {
  // [keys, as a web page, installed]
  const rows: [string, unknown, unknown][] = [
    ["Ctrl+K", { kind: "palette" }, { kind: "palette" }],
    ["Cmd+K", { kind: "palette" }, { kind: "palette" }],
    ["Escape", { kind: "escape" }, { kind: "escape" }],
    ["Ctrl+L", { kind: "focusAddress" }, { kind: "focusAddress" }],
    ["Ctrl+J", { kind: "sidePanel" }, { kind: "sidePanel" }],
    ["Ctrl+Shift+A", { kind: "sidePanel" }, { kind: "sidePanel" }],
    ["Alt+Shift+T", { kind: "reopenTab" }, { kind: "reopenTab" }],
    ["Ctrl+Alt+Shift+T", { kind: "reopenTab" }, { kind: "reopenTab" }],
    ["Ctrl+Shift+T", null, { kind: "reopenTab" }],
    ["Alt+T", { kind: "newTab" }, { kind: "newTab" }],
    ["Ctrl+T", null, { kind: "newTab" }],
    ["Ctrl+Alt+T", null, null],
    ["Alt+W", { kind: "closeTab" }, { kind: "closeTab" }],
    ["Ctrl+W", null, { kind: "closeTab" }],
    ["Alt+]", { kind: "cycleTab", step: 1 }, { kind: "cycleTab", step: 1 }],
    ["Ctrl+Alt+]", { kind: "cycleTab", step: 1 }, { kind: "cycleTab", step: 1 }],
    ["Alt+[", { kind: "cycleTab", step: -1 }, { kind: "cycleTab", step: -1 }],
    ["Ctrl+Tab", null, { kind: "cycleTab", step: 1 }],
    ["Ctrl+Shift+Tab", null, { kind: "cycleTab", step: -1 }],
    ["Alt+1", { kind: "workspace", workspace: "personal" }, undefined],
    ["Alt+4", { kind: "workspace", workspace: "research" }, undefined],
    ["Alt+5", null, null],
    ["Ctrl+Alt+1", null, null],
    ["Ctrl+Shift+S", { kind: "studio", tab: "files" }, undefined],
    ["Ctrl+Shift+D", { kind: "studio", tab: "developer" }, undefined],
    ["Alt+F", { kind: "find" }, { kind: "find" }],
    ["Ctrl+F", null, { kind: "find" }],
    ["Alt+M", { kind: "dock" }, { kind: "dock" }],
    ["Ctrl+1", null, { kind: "jump", n: 1 }],
    ["Ctrl+9", null, { kind: "jump", n: 9 }],
    ["Ctrl+0", null, { kind: "zoom", step: 0 }],
    ["Ctrl+=", null, { kind: "zoom", step: 1 }],
    ["Ctrl+-", null, { kind: "zoom", step: -1 }],
    ["Ctrl+Shift+0", null, null],
    ["T", null, null],
    ["Shift+T", null, null],
  ];
  it.each(rows)("%s", (combo, web, installed) => {
    expect(shortcutFor(key(combo), false)).toEqual(web);
    expect(shortcutFor(key(combo), true)).toEqual(installed === undefined ? web : installed);
  });

  it("zooms in with Ctrl+Plus typed as Shift+= and on the keypad", () => {
    const shifted = { ...key("Ctrl+Shift+="), key: "+", code: "Equal" };
    const keypad = { ...key("Ctrl+="), key: "+", code: "NumpadAdd" };
    for (const e of [shifted, keypad])
      expect(shortcutFor(e, true)).toEqual({ kind: "zoom", step: 1 });
  });

  it("reads the physical key when Alt changes the character (Alt+T typing †)", () => {
    const e = { ...key("Alt+T"), key: "†" };
    expect(shortcutFor(e, false)).toEqual({ kind: "newTab" });
  });
});
