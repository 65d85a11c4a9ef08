// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from "vitest";
import { saveDownload } from "./downloads";

type Handler = (data: unknown) => void;

// The desktop shell's bridge: answers save_page_download from `answer`, keeps the download
// subscriptions so a test can play the native side's events.
function shell(answer: () => Promise<unknown>) {
  const handlers = new Set<Handler>();
  const invoke = vi.fn(async (_command: string, _args: Record<string, unknown>) => answer());
  const on = vi.fn((name: string, h: Handler) => {
    if (name !== "download") return () => {};
    handlers.add(h);
    return () => handlers.delete(h);
  });
  window.__TOVREN__ = Object.freeze({ invoke, on });
  const emit = (url: string, state: string) => {
    for (const h of [...handlers])
      h({ id: "dl-1", tabId: "", url, fileName: "f", path: "", state });
  };
  return { invoke, handlers, emit };
}

function watchBlobUrls() {
  const made: string[] = [];
  const revoked: string[] = [];
  let n = 0;
  vi.spyOn(URL, "createObjectURL").mockImplementation(() => {
    made.push(`blob:tovren://app/${++n}`);
    return made.at(-1)!;
  });
  vi.spyOn(URL, "revokeObjectURL").mockImplementation((u: string) => void revoked.push(u));
  return { made, revoked };
}

afterEach(() => {
  delete window.__TOVREN__;
  vi.restoreAllMocks();
  vi.useRealTimers();
});

describe("saveDownload", () => {
  it("inside the desktop shell hands the page's blob to the native side and keeps it until the download ends", async () => {
    const urls = watchBlobUrls();
    const native = shell(async () => "dl-1");
    const clicks = vi.spyOn(HTMLAnchorElement.prototype, "click");
    expect(await saveDownload(new Blob(["x"]), "tovren-qr.svg")).toBe(true);
    expect(native.invoke).toHaveBeenCalledWith("save_page_download", {
      url: "blob:tovren://app/1",
      fileName: "tovren-qr.svg",
    });
    expect(clicks).not.toHaveBeenCalled();
    native.emit("blob:tovren://app/1", "running");
    native.emit("blob:tovren://app/other", "finished");
    expect(urls.revoked).toEqual([]);
    native.emit("blob:tovren://app/1", "finished");
    expect(urls.revoked).toEqual(["blob:tovren://app/1"]);
    expect(native.handlers.size).toBe(0);
  });

  it("releases the blob and answers false when the native side refuses", async () => {
    const urls = watchBlobUrls();
    const native = shell(async () => {
      throw "Invalid file name: empty once its folders and dots are removed";
    });
    expect(await saveDownload(new Blob(["x"]), "..")).toBe(false);
    expect(urls.revoked).toEqual(["blob:tovren://app/1"]);
    expect(native.handlers.size).toBe(0);
  });

  it("releases the blob after a while when no final event comes", async () => {
    vi.useFakeTimers();
    const urls = watchBlobUrls();
    const native = shell(async () => "dl-1");
    await saveDownload(new Blob(["x"]), "a.webm");
    vi.advanceTimersByTime(9 * 60_000);
    expect(urls.revoked).toEqual([]);
    vi.advanceTimersByTime(2 * 60_000);
    expect(urls.revoked).toEqual(["blob:tovren://app/1"]);
    expect(native.handlers.size).toBe(0);
  });

  it("outside the desktop shell clicks a download link for the blob", async () => {
    const urls = watchBlobUrls();
    const links: { name: string; href: string }[] = [];
    vi.spyOn(HTMLAnchorElement.prototype, "click").mockImplementation(function (
      this: HTMLAnchorElement,
    ) {
      links.push({ name: this.download, href: this.href });
    });
    expect(await saveDownload(new Blob(["x"]), "notes.md")).toBe(true);
    expect(links).toEqual([{ name: "notes.md", href: urls.made[0] }]);
    expect(document.querySelectorAll("a").length).toBe(0);
  });
});
