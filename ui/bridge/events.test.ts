// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from "vitest";
import { findInTab, onNativeEvent, onOpenRequest, zoomTab } from "./index";

// The shell's subscription as the bridge script defines it: handlers by name, and `emit` standing
// in for the native side.
function installShell() {
  const handlers = new Map<string, Set<(d: unknown) => void>>();
  const invoke = vi.fn(async (command: string) => (command === "find_in_tab_webview" ? 3 : null));
  const on = vi.fn((name: string, h: (d: unknown) => void) => {
    if (!handlers.has(name)) handlers.set(name, new Set());
    handlers.get(name)!.add(h);
    return () => handlers.get(name)!.delete(h);
  });
  window.__TOVREN__ = Object.freeze({ invoke, on });
  const emit = (name: string, data: unknown) => handlers.get(name)?.forEach((h) => h(data));
  return { invoke, on, emit };
}

afterEach(() => {
  delete window.__TOVREN__;
});

describe("native events", () => {
  it("delivers the named event's data until unsubscribed", () => {
    const shell = installShell();
    const seen: unknown[] = [];
    const off = onOpenRequest((e) => seen.push(e));
    shell.emit("open_request", { url: "https://a.example/", source: "launcher" });
    shell.emit("tab_state", { tabId: "tab-1" });
    off();
    shell.emit("open_request", { url: "https://b.example/", source: "page" });
    expect(seen).toEqual([{ url: "https://a.example/", source: "launcher" }]);
  });

  it("is a no-op outside the desktop shell, and survives a throwing shell", () => {
    const off = onNativeEvent("download", () => {});
    expect(() => off()).not.toThrow();
    window.__TOVREN__ = Object.freeze({
      invoke: async () => null,
      on: () => {
        throw new Error("closed");
      },
    });
    expect(() => onNativeEvent("download", () => {})()).not.toThrow();
  });
});

describe("tab commands", () => {
  it("send their arguments and fall back outside the shell", async () => {
    Object.defineProperty(window, "innerWidth", { value: 1280, configurable: true });
    expect(await findInTab("tab-1", "x")).toBe(0);
    const shell = installShell();
    expect(await findInTab("tab-1", "needle", { backwards: true })).toBe(3);
    expect(shell.invoke).toHaveBeenCalledWith("find_in_tab_webview", {
      tabId: "tab-1",
      text: "needle",
      backwards: true,
      caseSensitive: false,
    });
    await zoomTab("tab-1", 1.5);
    expect(shell.invoke).toHaveBeenLastCalledWith("zoom_tab_webview", {
      tabId: "tab-1",
      level: 1.5,
    });
  });
});
