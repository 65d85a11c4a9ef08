// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from "vitest";
import { click, render } from "../../components/test/render";
import { HermesTab } from "./HermesTab";
import { SKILLS_KEY } from "./skills";

describe("skill export", () => {
  afterEach(() => vi.restoreAllMocks());

  it('downloads "<slug>-SKILL.md" as markdown with the writer\'s text', async () => {
    const links: { name: string; href: string }[] = [];
    vi.spyOn(HTMLAnchorElement.prototype, "click").mockImplementation(function (
      this: HTMLAnchorElement,
    ) {
      links.push({ name: this.download, href: this.href });
    });
    const r = render(<HermesTab />);
    const exportButton = [...r.container.querySelectorAll("button")].find(
      (b) => b.textContent === "Export domain-zero-trust-audit/SKILL.md",
    );
    click(exportButton);
    expect(links.map((l) => l.name)).toEqual(["domain-zero-trust-audit-SKILL.md"]);
    const href = links[0]?.href ?? "";
    expect(href.startsWith("data:text/markdown;charset=utf-8,")).toBe(true);
    expect(decodeURIComponent(href.slice(href.indexOf(",") + 1))).toMatch(
      /^---\nname: domain-zero-trust-audit\n/,
    );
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
