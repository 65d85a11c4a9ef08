// The browser page's keyboard shortcuts as one table: a key event in, an action out. "Installed"
// (the desktop program, or the page running as an installed app) adds the Ctrl variants that a
// plain web page cannot take from the browser around it.
import type { WorkspaceId } from "./model";

export type ShortcutAction =
  | { kind: "palette" }
  | { kind: "escape" }
  | { kind: "focusAddress" }
  | { kind: "sidePanel" }
  | { kind: "reopenTab" }
  | { kind: "newTab" }
  | { kind: "closeTab" }
  | { kind: "cycleTab"; step: 1 | -1 }
  | { kind: "workspace"; workspace: WorkspaceId }
  | { kind: "studio"; tab: "files" | "developer" }
  | { kind: "find" }
  | { kind: "dock" }
  | { kind: "jump"; n: number }
  | { kind: "zoom"; step: 1 | -1 | 0 };

export interface KeyLike {
  key: string;
  code: string;
  ctrlKey: boolean;
  metaKey: boolean;
  altKey: boolean;
  shiftKey: boolean;
}

const WORKSPACE_KEYS: Record<string, WorkspaceId> = {
  "1": "personal",
  "2": "work",
  "3": "finance",
  "4": "research",
};

// The key by its position where that is known: Alt and Shift change the character typed
// ("†" for Alt+T on some layouts), not the physical key.
function keyName(e: KeyLike): string {
  if (/^Key[A-Z]$/.test(e.code)) return e.code.slice(3).toLowerCase();
  if (/^Digit[0-9]$/.test(e.code)) return e.code.slice(5);
  if (e.code === "BracketLeft") return "[";
  if (e.code === "BracketRight") return "]";
  return e.key.length === 1 ? e.key.toLowerCase() : e.key;
}

export function shortcutFor(e: KeyLike, installed: boolean): ShortcutAction | null {
  const ctrl = e.ctrlKey || e.metaKey;
  const k = keyName(e);
  const { altKey: alt, shiftKey: shift } = e;

  if (k === "Escape") return { kind: "escape" };
  // Alt+[, Alt+] and Alt+Shift+T also work with Ctrl held.
  if (alt && shift && k === "t") return { kind: "reopenTab" };
  if (alt && !shift && k === "]") return { kind: "cycleTab", step: 1 };
  if (alt && !shift && k === "[") return { kind: "cycleTab", step: -1 };

  if (ctrl && !alt) {
    if (!shift && k === "k") return { kind: "palette" };
    if (!shift && k === "l") return { kind: "focusAddress" };
    if ((!shift && k === "j") || (shift && k === "a")) return { kind: "sidePanel" };
    if (shift && k === "s") return { kind: "studio", tab: "files" };
    if (shift && k === "d") return { kind: "studio", tab: "developer" };
    if (installed) {
      if (shift && k === "t") return { kind: "reopenTab" };
      if (!shift && k === "t") return { kind: "newTab" };
      if (!shift && k === "w") return { kind: "closeTab" };
      if (k === "Tab") return { kind: "cycleTab", step: shift ? -1 : 1 };
      if (!shift && k === "f") return { kind: "find" };
      if (!shift && /^[1-9]$/.test(k)) return { kind: "jump", n: Number(k) };
      // Page zoom: "+" is Shift+"=" on many layouts, so Shift does not matter there.
      if (k === "+" || k === "=") return { kind: "zoom", step: 1 };
      if (!shift && k === "-") return { kind: "zoom", step: -1 };
      if (!shift && k === "0") return { kind: "zoom", step: 0 };
    }
    return null;
  }

  if (alt && !ctrl && !shift) {
    if (k === "t") return { kind: "newTab" };
    if (k === "w") return { kind: "closeTab" };
    if (k === "f") return { kind: "find" };
    if (k === "m") return { kind: "dock" };
    const ws = WORKSPACE_KEYS[k];
    if (ws) return { kind: "workspace", workspace: ws };
  }
  return null;
}
