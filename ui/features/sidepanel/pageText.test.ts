// @vitest-environment happy-dom
import { readFileSync } from "node:fs";
import { resolve } from "node:path";
import { describe, expect, it } from "vitest";
import { extractiveSummary } from "./extractive";
import { pageTextFromHtml } from "./pageText";

const fixture = (name: string) =>
  readFileSync(resolve(import.meta.dirname, "../../../fixtures/real", name), "utf8");

describe("page text for a local summary", () => {
  it("reads a real article as text and summarises it, with no markup left", () => {
    const page = pageTextFromHtml(
      fixture("page-wikipedia-article-new-zealand.html"),
      "https://en.wikipedia.org/wiki/New_Zealand",
    );
    expect(page.title).toContain("New Zealand");
    expect(page.text.length).toBeGreaterThan(20_000);
    expect(page.text).not.toMatch(/<script|<\/p>|function\s*\(/);
    expect(page.headings).toContain("History");
    expect(page.tables.length).toBeGreaterThan(0);
    const summary = extractiveSummary(page.text);
    expect(summary.bullets).toHaveLength(5);
    expect(summary.answer).toMatch(/New Zealand/);
  });

  it("keeps scripts and handlers out of the text", () => {
    const page = pageTextFromHtml(
      '<title>T</title><p onclick="steal()">Hello there.</p><script>alert(1)</script>' +
        "<table><tr><th>a</th><th>b</th></tr><tr><td>1</td><td>2</td></tr></table>",
      "https://example.com/",
    );
    expect(page.text).toContain("Hello there.");
    expect(page.text).not.toMatch(/alert|steal/);
    expect(page.tables).toEqual([
      {
        caption: "",
        rows: [
          ["a", "b"],
          ["1", "2"],
        ],
      },
    ]);
  });
});
