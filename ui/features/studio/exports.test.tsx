// @vitest-environment happy-dom
// Studio's exports go through the one download helper of the bridge (which saves them into the
// download folder inside the desktop shell), with the file names and bytes they promise.
import { afterEach, describe, expect, it, vi } from "vitest";
import { click, render } from "../../components/test/render";
import { FilesTab } from "./FilesTab";
import { NotebookTab } from "./NotebookTab";
import { NOTES_STORAGE_KEY } from "./notes";
import { qrSvg } from "./qr";

const saved = vi.hoisted(() => [] as { blob: Blob; name: string }[]);
vi.mock("../../bridge", async (original) => ({
  ...(await original<typeof import("../../bridge")>()),
  saveDownload: vi.fn(async (blob: Blob, name: string) => {
    saved.push({ blob, name });
    return true;
  }),
}));

function button(container: HTMLElement, text: string) {
  return [...container.querySelectorAll("button")].find((b) => b.textContent === text);
}

afterEach(() => {
  saved.length = 0;
  localStorage.clear();
});

describe("studio exports", () => {
  it("saves the QR code of the active page as tovren-qr.svg", async () => {
    const r = render(<FilesTab activeUrl="https://example.test/page" />);
    click(button(r.container, "Download tovren-qr.svg"));
    expect(saved.map((s) => s.name)).toEqual(["tovren-qr.svg"]);
    expect(saved[0]?.blob.type).toBe("image/svg+xml");
    expect(await saved[0]?.blob.text()).toBe(qrSvg("https://example.test/page"));
    r.unmount();
  });

  it("exports the selected note as Markdown under its title", async () => {
    localStorage.setItem(
      NOTES_STORAGE_KEY,
      JSON.stringify([
        { id: "note-1", workspaceId: "w", title: "Tide Tables: June!", content: "# Tides\nhigh é" },
      ]),
    );
    const r = render(<NotebookTab context={{ workspaceId: "w" }} />);
    click(button(r.container, "Export Markdown"));
    expect(saved.map((s) => s.name)).toEqual(["tide-tables-june-.md"]);
    expect(await saved[0]?.blob.text()).toBe("# Tides\nhigh é");
    r.unmount();
  });
});
