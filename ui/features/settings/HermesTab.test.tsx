// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from "vitest";
import { click, render } from "../../components/test/render";
import { HermesTab } from "./HermesTab";
import { SKILLS_KEY } from "./skills";

describe("skill export", () => {
  afterEach(() => vi.restoreAllMocks());

  it('downloads "<slug>-SKILL.md" as markdown with the writer\'s text', async () => {
    const blobs: Blob[] = [];
    vi.spyOn(URL, "createObjectURL").mockImplementation((b) => {
      blobs.push(b as Blob);
      return "blob:skill";
    });
    const names: string[] = [];
    vi.spyOn(HTMLAnchorElement.prototype, "click").mockImplementation(function (
      this: HTMLAnchorElement,
    ) {
      names.push(this.download);
    });
    const r = render(<HermesTab />);
    const exportButton = [...r.container.querySelectorAll("button")].find(
      (b) => b.textContent === "Export domain-zero-trust-audit/SKILL.md",
    );
    click(exportButton);
    expect(names).toEqual(["domain-zero-trust-audit-SKILL.md"]);
    expect(blobs[0]?.type).toBe("text/markdown;charset=utf-8;");
    expect(await blobs[0]?.text()).toMatch(/^---\nname: domain-zero-trust-audit\n/);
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
