// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from "vitest";
import { click, render } from "../../components/test/render";
import { HermesTab } from "./HermesTab";
import { SKILLS_KEY } from "./skills";

const saved = vi.hoisted(() => [] as { blob: Blob; name: string }[]);
vi.mock("../../bridge", async (original) => ({
  ...(await original<typeof import("../../bridge")>()),
  saveDownload: vi.fn(async (blob: Blob, name: string) => {
    saved.push({ blob, name });
    return true;
  }),
}));

describe("skill export", () => {
  afterEach(() => {
    vi.clearAllMocks();
    saved.length = 0;
  });

  it('saves "<slug>-SKILL.md" as markdown with the writer\'s text through the download helper', async () => {
    const anchorClick = vi.spyOn(HTMLAnchorElement.prototype, "click");
    const r = render(<HermesTab />);
    const exportButton = [...r.container.querySelectorAll("button")].find(
      (b) => b.textContent === "Export domain-zero-trust-audit/SKILL.md",
    );
    click(exportButton);
    expect(saved.map((s) => s.name)).toEqual(["domain-zero-trust-audit-SKILL.md"]);
    expect(saved[0]?.blob.type).toBe("text/markdown;charset=utf-8");
    expect(await saved[0]?.blob.text()).toMatch(/^---\nname: domain-zero-trust-audit\n/);
    // No address of its own (a data: link the desktop engine would not follow).
    expect(anchorClick).not.toHaveBeenCalled();
    anchorClick.mockRestore();
    r.unmount();
  });

  it("shows a stored skill list instead of the built-in one", () => {
    localStorage.setItem(
      SKILLS_KEY,
      JSON.stringify([
        {
          id: "skill-1",
          slug: "tide-watch",
          name: "Tide Watch",
          description: "d",
          version: 2,
          executions: 5,
          triggers: ["tide"],
          steps: ["a"],
          lastRefinedAt: "2026-01-01",
        },
      ]),
    );
    const r = render(<HermesTab />);
    expect(r.container.textContent).toContain("Export tide-watch/SKILL.md");
    expect(r.container.textContent).not.toContain("sec-10k-forensic-audit");
    r.unmount();
    localStorage.clear();
  });
});
